// Names typed or dropped at the prompts on a terminal, quoted as a shell
// quotes them: the splitter reads such an answer as a shell word when it
// names no file as typed, the merger drops a new name's single quotes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e.h"
#include "tests/terminal_session.h"

namespace {

using fixture::terminal_session;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The program on a terminal of its own, without pauses, with HOME set.
std::string without_pauses(const std::string& program, const std::string& home) {
  return "HOME=" + quoted(home) + " exec " + quoted(fixture::built_program(program)) + " --no-pause";
}

TEST(ShellWords, SplitterOpensNamesAsAShellOrADropQuotesThem) {
  const bytes image = fixture::image(fixture::sample_sides(), true);
  const struct {
    const char* name;
    std::string image;
    std::string typed;  // {folder} stands for the folder's full path
  } cases[] = {
      {"single quotes and a trailing blank, as a drop on the terminal gives them", "Zelda no Densetsu (Japan) [b].fds",
       "'{folder}/Zelda no Densetsu (Japan) [b].fds' "},
      {"backslashes", "Zelda no Densetsu (Japan).fds", "Zelda\\ no\\ Densetsu\\ \\(Japan\\).fds"},
      {"the home folder", "my game.fds", "~/'my game.fds'"},
      // No shell reads it as one word: ~/ is the home folder, the rest the name.
      {"the home folder, and blanks, parentheses and a quote unquoted", "Zelda no Densetsu (Japan) Link's.fds",
       "~/Zelda no Densetsu (Japan) Link's.fds"},
      {"a real name with a quote, as typed", "it's.fds", "it's.fds"},
      {"a real name with a backslash and quotes, as typed", "a\\b 'c'.fds", "a\\b 'c'.fds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write(c.image, image);
    std::string typed = c.typed;
    if (const auto at = typed.find("{folder}"); at != std::string::npos) typed.replace(at, 8, folder.path());
    terminal_session split(folder.path(), without_pauses("diskcarve", folder.path()));
    ASSERT_TRUE(split.wait_for(fixture::carve_banner)) << split.output();
    split.type(typed + "\r");
    EXPECT_EQ(split.wait_exit(), 0) << split.output();
    EXPECT_EQ(split.output().find("Press any key"), std::string::npos) << "no pause waits on a terminal";
    const auto files = folder.files();
    EXPECT_EQ(files.count("filelist.txt"), 1u) << split.output();
    EXPECT_EQ(files.size(), 1u + 1u + 8u) << "the image, the list and 8 dump files";
  }
}

// The answer as typed, and the other reading tried where there is one.
TEST(ShellWords, SplitterReportsTheAnswerAsTypedAndTheReadingTriedWhenNoneNamesAFile) {
  const struct {
    std::string typed;
    std::string line;  // {folder} stands for the folder's full path, the home
  } cases[] = {
      {"'missing game.fds' ", "Error opening file.'missing game.fds' (read as missing game.fds)\n"},
      {"~/roms/Zelda no Densetsu (Japan).fds",
       "Error opening file.~/roms/Zelda no Densetsu (Japan).fds (read as {folder}/roms/Zelda no Densetsu (Japan).fds)\n"},
      {"~/roms/Zelda\\ no\\ Densetsu.fds",
       "Error opening file.~/roms/Zelda\\ no\\ Densetsu.fds (read as {folder}/roms/Zelda no Densetsu.fds)\n"},
      {"missing game.fds", "Error opening file.missing game.fds\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto folder = fixture::test_folder();
    std::string line = c.line;
    if (const auto at = line.find("{folder}"); at != std::string::npos) line.replace(at, 8, folder.path());
    terminal_session split(folder.path(), without_pauses("diskcarve", folder.path()));
    ASSERT_TRUE(split.wait_for(fixture::carve_banner)) << split.output();
    split.type(c.typed + "\r");
    EXPECT_EQ(split.wait_exit(), 1);
    EXPECT_NE(split.output().find(line + " Correct spelling?\n"), std::string::npos) << split.output();
    EXPECT_TRUE(folder.files().empty());
  }
}

TEST(ShellWords, MergerDropsTheSingleQuotesOfANewName) {
  const bytes image = fixture::image(fixture::sample_sides(), true);
  const struct {
    const char* name;
    std::string typed;
    std::string written;
  } cases[] = {
      {"a new name in single quotes", "'{folder}/new game.fds' ", "new game.fds"},
      {"double quotes as before", "\"new game.fds\"", "new game.fds"},
      // Only one pair of single quotes goes: the rest is the name.
      {"a backslash before a letter stays", "new\\game.fds", "new\\game.fds"},
      {"an existing name with quotes stays as it is", "'old'.fds", "'old'.fds"},
      // Quoting that no name means as typed is read as a shell reads it.
      {"backslashes before blanks", "my\\ new\\ game.fds", "my new game.fds"},
      {"a backslash before a quote", "it\\'s.fds", "it's.fds"},
      {"the home folder", "~/out.fds", "out.fds"},
      {"the home folder, and blanks, parentheses and a quote unquoted", "~/Zelda no Densetsu (Japan) Link's.fds",
       "Zelda no Densetsu (Japan) Link's.fds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", image);
    folder.write("'old'.fds", std::string("older"));
    ASSERT_EQ(folder.run(fixture::built_program("diskcarve"), "game.fds\n").status, 0);
    std::string typed = c.typed;
    if (const auto at = typed.find("{folder}"); at != std::string::npos) typed.replace(at, 8, folder.path());
    terminal_session merge(folder.path(), without_pauses("diskweave", folder.path()));
    ASSERT_TRUE(merge.wait_for(fixture::weave_banner)) << merge.output();
    merge.type(typed + "\r");
    EXPECT_EQ(merge.wait_exit(), 0) << merge.output();
    const auto files = folder.files();
    ASSERT_EQ(files.count(c.written), 1u) << merge.output();
    EXPECT_EQ(files.at(c.written), image);
  }
}

// A folder named ~ in the current folder: ~/out.fds is meant as typed.
TEST(ShellWords, MergerWritesIntoAFolderNamedTilde) {
  const auto folder = fixture::test_folder();
  const auto home = fixture::test_folder();
  folder.write("game.fds", fixture::image(fixture::sample_sides(), true));
  ASSERT_EQ(folder.run(fixture::built_program("diskcarve"), "game.fds\n").status, 0);
  std::filesystem::create_directory(folder.path() + "/~");
  terminal_session merge(folder.path(), without_pauses("diskweave", home.path()));
  ASSERT_TRUE(merge.wait_for(fixture::weave_banner)) << merge.output();
  merge.type("~/out.fds\r");
  EXPECT_EQ(merge.wait_exit(), 0) << merge.output();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() + "/~/out.fds")) << merge.output();
  EXPECT_EQ(folder.files().count("out.fds"), 0u);
  EXPECT_EQ(home.files().count("out.fds"), 0u);
}

}  // namespace
