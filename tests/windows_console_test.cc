// The Windows programs in a console, as a Windows user meets them: names in
// any script typed at the prompt, the pause's one key, and Ctrl-C there.
// Under wine a program on a pseudo-terminal gets a console of its own; make
// test-windows runs these cases with the programs pointed at the Windows
// ones (FDS_PROGRAM_RUNNER).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e.h"
#include "tests/terminal_session.h"

namespace {

using fixture::terminal_session;

// The pause's prompt; the console shows its last blank as a cursor move.
const std::string waiting = "Press any key to continue . . .";

// Waits for the text, then until the console reads: wine takes the
// terminal's keys as a console's only once the program reads them.
bool wait_for_then_read(terminal_session& session, const std::string& text) {
  const bool shown = session.wait_for(text, 1, 30000);
  session.quiet_for(1500);
  return shown;
}

// Presses a key at every pause until the program ends; its status.
int pass_every_pause(terminal_session& session) {
  for (int i = 1, tries = 0; tries < 300; ++tries) {
    if (session.wait_for(waiting, i, 200)) {
      session.quiet_for(300);
      session.type("k");
      ++i;
    } else if (!session.running()) {
      break;
    }
  }
  return session.wait_exit();
}

TEST(WindowsConsole, TypedNamesBeyondAsciiSplitAndMergeBack) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  for (const std::string& name : {std::string("café.fds"), std::string("ゼルダ2.fds")}) {
    SCOPED_TRACE(name);
    const auto folder = fixture::test_folder();
    const bytes image = fixture::image(fixture::sample_sides(), true);
    folder.write(name, image);
    {
      terminal_session split(folder.path(), "exec " + fixture::program("diskcarve"));
      ASSERT_TRUE(wait_for_then_read(split, "(best if filenames don't have spaces)\n")) << split.output();
      split.type(name + "\r");
      EXPECT_EQ(pass_every_pause(split), 0) << split.output();
      EXPECT_EQ(split.output().find("Error"), std::string::npos) << split.output();
    }
    const std::string output = "新しい" + name;
    {
      terminal_session merge(folder.path(), "exec " + fixture::program("diskweave"));
      ASSERT_TRUE(wait_for_then_read(merge, "FDS File to write to:\n")) << merge.output();
      merge.type(output + "\r");
      EXPECT_EQ(pass_every_pause(merge), 0) << merge.output();
    }
    const auto files = folder.files();
    ASSERT_TRUE(files.count(output)) << "the new image under the name typed";
    EXPECT_EQ(files.at(output), image);
  }
}

TEST(WindowsConsole, QuotedFullPathsWithBlanksAsCopyAsPathGivesThem) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(fixture::sample_sides(), true);
  folder.write("my game.fds", image);
  const std::string at = fixture::windows_path(folder.path()) + "\\";
  {
    terminal_session split(folder.path(), "exec " + fixture::program("diskcarve"));
    ASSERT_TRUE(wait_for_then_read(split, "(best if filenames don't have spaces)\n")) << split.output();
    split.type("\"" + at + "my game.fds\"\r");
    EXPECT_EQ(pass_every_pause(split), 0) << split.output();
    EXPECT_EQ(split.output().find("Error"), std::string::npos) << split.output();
  }
  {
    terminal_session merge(folder.path(), "exec " + fixture::program("diskweave"));
    ASSERT_TRUE(wait_for_then_read(merge, "FDS File to write to:\n")) << merge.output();
    merge.type("  \"" + at + "new game.fds\" \r");
    EXPECT_EQ(pass_every_pause(merge), 0) << merge.output();
  }
  const auto files = folder.files();
  ASSERT_TRUE(files.count("new game.fds")) << "the new image under the whole name";
  EXPECT_EQ(files.at("new game.fds"), image);
}

TEST(WindowsConsole, TypedNameThatIsNotThereIsEchoedAsTyped) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto folder = fixture::test_folder();
  terminal_session split(folder.path(), "exec " + fixture::program("diskcarve"));
  ASSERT_TRUE(wait_for_then_read(split, "(best if filenames don't have spaces)\n")) << split.output();
  split.type("naïve-ゼルダ.fds\r");
  ASSERT_TRUE(split.wait_for("Error opening file.naïve-ゼルダ.fds\n Correct spelling?\n", 1, 30000)) << split.output();
  split.type("k");
  EXPECT_EQ(split.wait_exit(30000), 1);
}

TEST(WindowsConsole, CtrlCEndsTheRunAtAPauseAndAtThePromptEveryTime) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const std::vector<fixture::side> sides{fixture::with_files({fixture::numbered_file(0, 40)})};
  for (int run = 0; run < 5; ++run) {
    for (const bool at_prompt : {false, true}) {
      SCOPED_TRACE(std::to_string(run) + (at_prompt ? " at the prompt" : " at the first pause"));
      const auto folder = fixture::test_folder();
      folder.write("game.fds", fixture::image(sides, false));
      terminal_session split(folder.path(), "exec " + fixture::program("diskcarve"));
      ASSERT_TRUE(wait_for_then_read(split, "(best if filenames don't have spaces)\n")) << split.output();
      if (!at_prompt) {
        split.type("game.fds\r");
        ASSERT_TRUE(wait_for_then_read(split, "Starting files." + waiting)) << split.output();
      }
      split.type("\x03");
      EXPECT_EQ(split.wait_exit(30000), 130) << split.output();
      auto files = folder.files();
      EXPECT_FALSE(files.count("00.dka")) << "the run went on past the pause";
      EXPECT_EQ(files.count("filelist.txt"), at_prompt ? 0u : 1u);
    }
  }
}

}  // namespace
