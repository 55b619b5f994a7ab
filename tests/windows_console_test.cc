// The Windows programs in a console, as a Windows user meets them: names in
// any script typed at the prompt, the pause's one key, and Ctrl-C there.
// Under wine a program on a pseudo-terminal gets a console of its own; make
// test-windows runs these cases with the programs pointed at the Windows
// ones (FDS_PROGRAM_RUNNER).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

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

// An image dropped on diskcarve.exe in Explorer: its full path, in any
// script, is the program's argument, and the program's working folder is
// another. The split lands beside the image; the list dropped on
// diskweave.exe merges that folder.
TEST(WindowsConsole, ImageDroppedByItsFullPathIsSplitBesideItAndItsListMergedThere) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto top = fixture::test_folder();
  const fixture::scratch_folder roms(top.path(), "ゲーム");
  const fixture::scratch_folder elsewhere(top.path(), "elsewhere");
  const bytes image = fixture::image(fixture::sample_sides(), true);
  const std::string name = "ゼルダの伝説 (Japan).fds";
  roms.write(name, image);
  const std::string at = fixture::windows_path(roms.path()) + "\\";
  {
    terminal_session split(elsewhere.path(), "exec " + fixture::program("diskcarve") + " '" + at + name + "'");
    ASSERT_TRUE(split.wait_for("HEADER\n", 1, 30000)) << split.output();
    // The name shows as given, after the prompt's lines; the console wraps
    // a line as long as this one.
    std::string shown = split.output();
    std::erase(shown, '\n');
    EXPECT_NE(shown.find("(best if filenames don't have spaces)" + at + name + "HEADER"), std::string::npos)
        << split.output();
    EXPECT_EQ(pass_every_pause(split), 0) << split.output();
    EXPECT_EQ(split.output().find("Error"), std::string::npos) << split.output();
  }
  auto files = roms.files();
  EXPECT_EQ(files.size(), 10u) << "the image, the list and 8 dump files";
  EXPECT_TRUE(files.count("filelist.txt"));
  EXPECT_TRUE(files.count("0A.dkb"));
  EXPECT_TRUE(elsewhere.files().empty());
  const std::string output = "新しい.fds";
  {
    terminal_session merge(elsewhere.path(), "exec " + fixture::program("diskweave") + " '" + at + "filelist.txt'");
    ASSERT_TRUE(wait_for_then_read(merge, "FDS File to write to:\n")) << merge.output();
    merge.type(output + "\r");
    EXPECT_EQ(pass_every_pause(merge), 0) << merge.output();
  }
  files = roms.files();
  ASSERT_TRUE(files.count(output)) << "the new image in the list's folder";
  EXPECT_EQ(files.at(output), image);
  EXPECT_TRUE(elsewhere.files().empty());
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

// The console turns a key that the terminal sends with Shift, Ctrl or Alt
// into the modifier's own key events around the key's: the modifier pressed
// alone is no key press that passes a pause.
TEST(WindowsConsole, EachKeyWithAModifierPassesExactlyOnePause) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({fixture::with_files({fixture::numbered_file(0, 40)})}, false));
  terminal_session split(folder.path(), "exec " + fixture::program("diskcarve"));
  ASSERT_TRUE(wait_for_then_read(split, "(best if filenames don't have spaces)\n")) << split.output();
  split.type("game.fds\r");
  // Shift+A, Ctrl+A, Alt+X and Shift+Up, one at each of the four pauses.
  const std::string keys[] = {"A", "\x01", "\x1bx", "\x1b[1;2A"};
  for (int pause = 1; pause <= 4; ++pause) {
    SCOPED_TRACE(pause);
    ASSERT_TRUE(split.wait_for(waiting, pause, 30000)) << split.output();
    EXPECT_TRUE(split.quiet_for(1500)) << "the pause waits";
    EXPECT_FALSE(split.wait_for(waiting, pause + 1, 0)) << "one key passed two pauses:\n" << split.output();
    ASSERT_TRUE(split.running());
    split.type(keys[pause - 1]);
  }
  EXPECT_EQ(split.wait_exit(30000), 0) << split.output();
  EXPECT_FALSE(split.wait_for(waiting, 5, 0)) << split.output();
  EXPECT_TRUE(folder.files().count("00.dka"));
}

// Ctrl-C at the merger's prompt is no end of input, after which the image
// would go to quorl.tmp: the run ends with nothing written.
TEST(WindowsConsole, CtrlCAtTheMergersPromptWritesNothing) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier quorl.tmp" : "no quorl.tmp");
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image({fixture::with_files({fixture::numbered_file(0, 40)})}, false));
    ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    if (earlier) folder.write("quorl.tmp", bytes(70000, 'q'));
    const auto before = folder.files();
    terminal_session merge(folder.path(), "exec " + fixture::program("diskweave"));
    ASSERT_TRUE(wait_for_then_read(merge, "FDS File to write to:\n")) << merge.output();
    merge.type("\x03");
    EXPECT_EQ(merge.wait_exit(30000), 130) << merge.output();
    fixture::expect_same_files(folder.files(), before);
  }
}

// The holder program keeps `name` open with the sharing given until the
// test writes release.txt; its process, once it holds the file, or -1.
pid_t start_holding(const fixture::scratch_folder& folder, const std::string& name, const std::string& sharing) {
  const std::string holder = "cd '" + folder.path() + "' && exec " + fixture::program("hold_file") + " " + name + " " +
                             sharing + " > /dev/null 2>&1";
  const pid_t holding = fork();
  if (holding == 0) {
    execl("/bin/sh", "sh", "-c", holder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (holding < 0) return -1;
  for (int waited = 0; waited < 600 && !folder.files().count("holding.txt"); ++waited) ::usleep(50000);
  if (folder.files().count("holding.txt")) return holding;
  ::kill(holding, SIGKILL);
  int raw = 0;
  waitpid(holding, &raw, 0);
  return -1;
}

void release(const fixture::scratch_folder& folder, pid_t holding) {
  folder.write("release.txt", "");
  int raw = 0;
  waitpid(holding, &raw, 0);
}

// An older image that another program holds open, shared for reading only
// (an editor) or for reading and writing too (an emulator), never for
// deleting: the merge cannot open it or cannot rename over it, says that
// it is open in another program, and the older image stands, no new file
// left beside it.
TEST(WindowsConsole, AMergeOverAnImageHeldOpenByAnotherProgramNamesItAndKeepsTheOlderImage) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const struct {
    const char* sharing;
    std::string message;
  } cases[] = {
      {"read", "Error opening held.fds.\n Is it open in another program?\n"},
      {"write", "ERROR! Cannot write held.fds.\n Is it open in another program?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sharing);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image(fixture::sample_sides(), true));
    ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    const bytes older = fixture::to_bytes("the older image");
    folder.write("held.fds", older);
    const pid_t holding = start_holding(folder, "held.fds", c.sharing);
    ASSERT_GT(holding, 0) << "the holder never opened the image";
    const auto merge = folder.run(fixture::program("diskweave"), "held.fds\n");
    release(folder, holding);
    EXPECT_EQ(merge.status, 1);
    EXPECT_TRUE(merge.console.ends_with(c.message + fixture::pause_text)) << merge.console;
    const auto files = folder.files();
    EXPECT_EQ(files.at("held.fds"), older);
    for (const auto& [name, data] : files) {
      EXPECT_EQ(name.find(".diskweave-part"), std::string::npos) << name << " left behind";
    }
  }
}

// A new file of the output's form that a live run holds open (here the
// holder, which opens it as a run opens its own: no delete sharing) is no
// leftover: the merge leaves it and puts its own image in place.
TEST(WindowsConsole, ANewFileThatALiveRunHoldsIsNotTakenForALeftover) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(fixture::sample_sides(), true);
  folder.write("game.fds", image);
  ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  const std::string held = "new.fds.diskweave-part-7-1";
  folder.write(held, fixture::to_bytes("a live run's bytes"));
  const pid_t holding = start_holding(folder, held, "write");
  ASSERT_GT(holding, 0) << "the holder never opened the file";
  const auto merge = folder.run(fixture::program("diskweave"), "new.fds\n");
  const auto files = folder.files();
  release(folder, holding);
  EXPECT_EQ(merge.status, 0) << merge.console;
  EXPECT_EQ(files.at("new.fds"), image);
  ASSERT_TRUE(files.count(held));
  EXPECT_EQ(files.at(held), fixture::to_bytes("a live run's bytes"));
}

// What the prompt's read makes of the console's own Ctrl-C result, which
// wine never gives: no end of input, after which the merger would write
// quorl.tmp.
TEST(WindowsConsole, PromptsReadTakesCtrlCForNoEndOfInput) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const auto folder = fixture::test_folder();
  const auto check = folder.run(fixture::program("console_read_check"), "");
  EXPECT_EQ(check.status, 0) << check.console;
  EXPECT_EQ(check.console, "");
}

// Notepad saves except.txt as UTF-8 with a byte order mark in front of the
// first image's name; names beyond ASCII are found as the list spells them.
TEST(WindowsConsole, ExceptionsListSavedWithAByteOrderMarkFindsImagesNamedBeyondAscii) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  for (const std::string& source_name : {std::string("パッチ.fds"), std::string("café.fds")}) {
    SCOPED_TRACE(source_name);
    const auto folder = fixture::test_folder();
    const std::vector<fixture::side> sides{fixture::with_files({fixture::numbered_file(0, 10), fixture::numbered_file(1, 20)})};
    folder.write("game.fds", fixture::image(sides, false));
    ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    fixture::side source = fixture::with_files({fixture::numbered_file(5, 30), fixture::numbered_file(6, 40)});
    source.files[1].name = "PATCHED ";
    folder.write(source_name, fixture::image({source}, false));
    folder.write("except.txt", "\xEF\xBB\xBF" + source_name + "\r\n01.dka       PATCHED \r\n");
    auto expected = folder.files();
    terminal_session merge(folder.path(), "exec " + fixture::program("diskweave"));
    ASSERT_TRUE(wait_for_then_read(merge, "FDS File to write to:\n")) << merge.output();
    EXPECT_EQ(merge.output(), "Exceptions list found!\n[01.dka]\nSide:a\n" + fixture::weave_banner);
    merge.type("new.fds\r");
    EXPECT_EQ(pass_every_pause(merge), 0) << merge.output();
    expected["01.dka"] = source.files[1].data;
    auto files = folder.files();
    EXPECT_EQ(files.erase("new.fds"), 1u) << "merged";
    fixture::expect_same_files(files, expected);
  }
}

// An answer piped from a file that an editor saved as UTF-8 with a byte
// order mark: the mark is no part of the name.
TEST(WindowsConsole, AnswerPipedFromAFileWithAByteOrderMarkNamesTheFileWithoutIt) {
  if (!fixture::windows_programs()) GTEST_SKIP() << "for the Windows programs";
  const std::string mark = "\xEF\xBB\xBF";
  const bytes image = fixture::image(fixture::sample_sides(), true);
  // The image to split, then the image to write, each named behind a mark.
  for (const bool at_merge : {false, true}) {
    SCOPED_TRACE(at_merge ? "diskweave" : "diskcarve");
    const auto folder = fixture::test_folder();
    folder.write("game.fds", image);
    const auto split = folder.run(fixture::program("diskcarve"), (at_merge ? "" : mark) + "game.fds\r\n");
    EXPECT_EQ(split.status, 0) << split.console;
    if (at_merge) {
      const auto merge = folder.run(fixture::program("diskweave"), mark + "new.fds\r\n");
      EXPECT_EQ(merge.status, 0) << merge.console;
    }
    const auto files = folder.files();
    EXPECT_TRUE(files.count("filelist.txt"));
    if (at_merge) {
      ASSERT_TRUE(files.count("new.fds")) << "the new image under the name without the mark";
      EXPECT_EQ(files.at("new.fds"), image);
    }
    for (const auto& [name, data] : files) EXPECT_FALSE(name.starts_with(mark)) << name;
  }
}

}  // namespace
