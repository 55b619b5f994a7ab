// Both programs on a pseudo-terminal, as a user meets them: the prompt, the
// pauses and their keys, Ctrl-C, and the files that a run ended at a pause
// leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <functional>

#include "tests/e2e.h"
#include "tests/terminal_session.h"

namespace {

using fixture::side;
using fixture::terminal_session;
using fixture::with_files;
using fixture::numbered_file;
using over = fixture::terminal_session::over;

// The pause while it waits, and once a key has ended it.
const std::string waiting = "Press any key to continue . . . ";
const std::string passed = fixture::pause_text;

// One side of one file: a split of it passes four pauses.
const std::vector<side> one_side{with_files({numbered_file(0, 40)})};

void split_with_pipes(const fixture::scratch_folder& folder, const std::string& image) {
  ASSERT_EQ(folder.run(fixture::program("diskcarve"), image + "\n").status, 0);
}

// Presses a key at each of the next pauses, from pause number `from` on.
void pass_pauses(terminal_session& session, int from, int to) {
  for (int i = from; i <= to; ++i) {
    ASSERT_TRUE(session.wait_for(waiting, i)) << "pause " << i << ":\n" << session.output();
    session.type("k");
  }
}

fixture::scratch_folder folder_with(const bytes& image, const std::function<void(const fixture::scratch_folder&)>& before) {
  auto folder = fixture::test_folder();
  if (before) before(folder);
  folder.write("game.fds", image);
  return folder;
}

// diskcarve on a terminal of its own, in a folder holding game.fds (and
// what `before` puts there first), the image's name typed once the prompt
// shows.
struct split_on_terminal {
  fixture::scratch_folder folder;
  terminal_session session;
  termios found;

  explicit split_on_terminal(const bytes& image,
                             const std::function<void(const fixture::scratch_folder&)>& before = nullptr,
                             over how = over::terminal, const std::string& program = fixture::built_program("diskcarve"))
      : folder(folder_with(image, before)), session(folder.path(), program, how), found(session.mode()) {
    EXPECT_TRUE(session.wait_for(fixture::carve_banner));
    session.type("game.fds\r");
  }
};

TEST(Terminal, PromptShowsBeforeTheAnswerOnATerminalAndOverPipes) {
  const struct {
    const char* name;
    const char* program;
    std::string prompt;
    int pauses;
    int status;
  } cases[] = {
      {"split", "diskcarve", fixture::carve_banner, 4, 0},
      {"split of a missing image", "diskcarve", fixture::carve_banner, 1, 1},
      {"merge", "diskweave", fixture::weave_banner, 1, 0},
  };
  for (const auto& c : cases) {
    for (const over how : {over::terminal, over::pipes}) {
      SCOPED_TRACE(std::string(c.name) + (how == over::terminal ? " on a terminal" : " over pipes"));
      const auto folder = fixture::test_folder();
      folder.write("game.fds", fixture::image(one_side, false));
      if (c.program == std::string("diskweave")) split_with_pipes(folder, "game.fds");
      terminal_session session(folder.path(), fixture::built_program(c.program), how);
      const termios found = how == over::terminal ? session.mode() : termios{};
      ASSERT_TRUE(session.wait_for(c.prompt)) << session.output();
      EXPECT_EQ(session.output(), c.prompt);
      const std::string answer = c.status == 0 ? (c.pauses == 1 ? "new.fds" : "game.fds") : "missing.fds";
      if (how == over::terminal) {
        session.type(answer + "\r");
        pass_pauses(session, 1, c.pauses);
        EXPECT_EQ(session.wait_exit(), c.status);
        EXPECT_TRUE(fixture::same_mode(session.mode(), found));
      } else {
        session.type(answer + "\n");
        session.close_input();
        EXPECT_EQ(session.wait_exit(), c.status);
      }
    }
  }
}

TEST(Terminal, NamesWithBlanksTypedAtBothPromptsAsTheyArePasted) {
  const bytes image = fixture::image(one_side, false);
  const auto folder = fixture::test_folder();
  folder.write("my game.fds", image);
  {
    terminal_session split(folder.path(), fixture::built_program("diskcarve"));
    ASSERT_TRUE(split.wait_for(fixture::carve_banner)) << split.output();
    split.type("  \"my game.fds\" \r");
    pass_pauses(split, 1, 4);
    EXPECT_EQ(split.wait_exit(), 0) << split.output();
  }
  {
    terminal_session merge(folder.path(), fixture::built_program("diskweave"));
    ASSERT_TRUE(merge.wait_for(fixture::weave_banner)) << merge.output();
    merge.type("\tnew game.fds  \r");
    pass_pauses(merge, 1, 1);
    EXPECT_EQ(merge.wait_exit(), 0) << merge.output();
  }
  const auto files = folder.files();
  ASSERT_TRUE(files.count("new game.fds")) << "the new image under the whole name";
  EXPECT_EQ(files.at("new game.fds"), image);
  EXPECT_EQ(files.at("00.dka"), one_side[0].files[0].data);
}

TEST(Terminal, EachKeyPassesExactlyOnePauseUnechoed) {
  split_on_terminal run(fixture::image(one_side, true));
  auto& session = run.session;
  // A letter, an arrow, a function key (two forms) and a letter again.
  const std::string keys[] = {"x", "\x1b[A", "\x1b[15~", "\x1bOP"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(session.wait_for(waiting, i + 1)) << session.output();
    EXPECT_TRUE(session.quiet_for(300)) << "the pause does not wait";
    EXPECT_TRUE(session.running());
    session.type(keys[i]);
  }
  EXPECT_EQ(session.wait_exit(), 0);
  const std::string out = session.output();
  std::size_t shown = 0;
  for (std::size_t at = out.find(passed); at != std::string::npos; at = out.find(passed, at + 1)) ++shown;
  EXPECT_EQ(shown, 4u) << "each pause ends its line right after its prompt, no key echoed:\n" << out;
  EXPECT_TRUE(out.ends_with("Sides 1\n" + passed)) << out;
  EXPECT_TRUE(fixture::same_mode(session.mode(), run.found));
  EXPECT_EQ(run.folder.files().at("filelist.txt"), fixture::expected_list(one_side, true));
}

TEST(Terminal, RunEndedAtAPauseLeavesTheTerminalAsFound) {
  const struct {
    const char* name;
    std::function<void(terminal_session&)> end;
    int status;
  } cases[] = {
      {"Ctrl-C", [](terminal_session& s) { s.type("\x03"); }, 128 + SIGINT},
      {"SIGTERM", [](terminal_session& s) { s.signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](terminal_session& s) { s.signal(SIGHUP); }, 128 + SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_on_terminal run(fixture::image(one_side, false));
    ASSERT_TRUE(run.session.wait_for("Starting files." + waiting));
    EXPECT_FALSE(fixture::same_mode(run.session.mode(), run.found)) << "the pause takes keys unechoed";
    c.end(run.session);
    EXPECT_EQ(run.session.wait_exit(), c.status);
    EXPECT_TRUE(fixture::same_mode(run.session.mode(), run.found));
  }
}

// Ended at a pause, the run ends as the signal itself, so that a shell sees
// an interrupted program and stops a loop; the status it shows is 128 and
// the signal's number all the same. SIGQUIT ends it with its status, with
// no core dump left in the folder.
TEST(Terminal, RunEndedAtAPauseBySignalIsSeenAsEndedByThatSignal) {
  const struct {
    const char* name;
    std::function<void(terminal_session&)> end;
    int signal;  // that ended the program; 0: it exited
    int status;
  } cases[] = {
      {"Ctrl-C", [](terminal_session& s) { s.type("\x03"); }, SIGINT, 128 + SIGINT},
      {"SIGINT", [](terminal_session& s) { s.signal(SIGINT); }, SIGINT, 128 + SIGINT},
      {"SIGTERM", [](terminal_session& s) { s.signal(SIGTERM); }, SIGTERM, 128 + SIGTERM},
      {"SIGHUP", [](terminal_session& s) { s.signal(SIGHUP); }, SIGHUP, 128 + SIGHUP},
      {"SIGQUIT", [](terminal_session& s) { s.signal(SIGQUIT); }, 0, 128 + SIGQUIT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_on_terminal run(fixture::image(one_side, false));
    ASSERT_TRUE(run.session.wait_for("Starting files." + waiting));
    c.end(run.session);
    EXPECT_EQ(run.session.wait_exit(), c.status);
    EXPECT_EQ(run.session.ending_signal(), c.signal);
    EXPECT_TRUE(fixture::same_mode(run.session.mode(), run.found));
    EXPECT_TRUE(run.session.output().ends_with("Starting files." + waiting + "\n")) << run.session.output();
    EXPECT_FALSE(run.folder.files().count("core"));
  }
}

TEST(Terminal, TerminalThatGoesAwayEndsTheRunWhereItWaits) {
  // The shell lives on and ignores SIGHUP, so the program gets none at
  // once: its terminal just stops answering.
  const std::vector<side> sides{with_files({numbered_file(0, 40), numbered_file(1, 50)}, 1)};
  const struct {
    const char* name;
    int pauses_passed;  // before the window closes; -1: at the prompt
    std::size_t list_length;
    std::vector<std::string> dump_files;
  } cases[] = {
      {"at the prompt", -1, 0, {}},
      {"at the first pause", 0, 10 + 202, {}},
      {"at the hidden-file test's pause", 1, 10 + 202 + 55, {"00.dka"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image(sides, false));
    terminal_session session(folder.path(), fixture::built_program("diskcarve"), over::terminal_under_leader);
    ASSERT_TRUE(session.wait_for(fixture::carve_banner)) << session.output();
    if (c.pauses_passed >= 0) {
      session.type("game.fds\r");
      pass_pauses(session, 1, c.pauses_passed);
      ASSERT_TRUE(session.wait_for(waiting, c.pauses_passed + 1)) << session.output();
    }
    session.hang_up();
    EXPECT_EQ(session.wait_exit(), 128 + SIGHUP);
    auto files = folder.files();
    files.erase("game.fds");
    if (c.pauses_passed < 0) {
      EXPECT_TRUE(files.empty()) << "nothing written";
      continue;
    }
    bytes list = fixture::expected_list(sides, false);
    list.resize(c.list_length);
    list[7] = '\0';
    EXPECT_EQ(files.at("filelist.txt"), list);
    files.erase("filelist.txt");
    std::vector<std::string> dumps;
    for (const auto& [name, data] : files) dumps.push_back(name);
    EXPECT_EQ(dumps, c.dump_files) << "no dump file written after the pause";
  }
}

TEST(Terminal, CtrlZAtAPauseGivesTheTerminalBackAndThePauseGoesOn) {
  split_on_terminal run(fixture::image(one_side, false));
  auto& session = run.session;
  ASSERT_TRUE(session.wait_for(waiting));
  // Without a shell's job control the program is not stopped, but it goes
  // through the same steps: the mode put back, then taken again, the
  // prompt shown again.
  session.type("\x1a");
  ASSERT_TRUE(session.wait_for(waiting + waiting)) << session.output();
  EXPECT_TRUE(session.quiet_for(200));
  EXPECT_FALSE(fixture::same_mode(session.mode(), run.found));
  session.type("k");
  pass_pauses(session, 3, 5);  // the three pauses after it
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_TRUE(fixture::same_mode(session.mode(), run.found));
}

TEST(Terminal, SplitEndedAtAPauseLeavesItsOwnListSoFar) {
  const std::vector<side> sides{with_files({numbered_file(0, 40)}), with_files({numbered_file(0, 70)})};
  const bytes whole = fixture::expected_list(sides, true);
  const struct {
    const char* name;
    int pause;
    std::size_t list_length;
  } cases[] = {
      {"first pause: the side record of side a", 1, 10 + 8 + 202},
      {"middle pause: side a's trailer line", 3, 10 + 8 + 202 + 55 + 32},
      {"last pause: the whole list", 7, whole.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Over an earlier split of another, larger image in the same folder.
    split_on_terminal run(fixture::image(sides, true), [](const fixture::scratch_folder& folder) {
      std::vector<side> other;
      for (int k = 0; k < 3; ++k) {
        other.push_back(with_files({numbered_file(0, 500), numbered_file(1, 600), numbered_file(2, 700)}));
      }
      folder.write("old.fds", fixture::image(other, false));
      split_with_pipes(folder, "old.fds");
    });
    pass_pauses(run.session, 1, c.pause - 1);
    ASSERT_TRUE(run.session.wait_for(waiting, c.pause));
    run.session.type("\x03");
    EXPECT_EQ(run.session.wait_exit(), 128 + SIGINT);

    const auto& folder = run.folder;
    const auto files = folder.files();
    const bool complete = c.list_length == whole.size();
    bytes expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.list_length));
    if (!complete) expected[7] = '\0';
    EXPECT_EQ(files.at("filelist.txt"), expected);
    if (c.pause > 1) {
      EXPECT_EQ(files.at("00.dka"), sides[0].files[0].data);
    }
    // Only the complete list merges, and then back to the image.
    const auto merge = folder.run(fixture::program("diskweave"), "new.fds\n");
    EXPECT_EQ(merge.status, complete ? 0 : 1) << merge.console;
    if (complete) {
      EXPECT_EQ(folder.files().at("new.fds"), fixture::image(sides, true));
    }
  }
}

// The image is written once it is whole: a merge ended at a warning's
// pause leaves an earlier file of the output's name as it was, and no file
// where there was none.
TEST(Terminal, MergeEndedAtAHexWarningLeavesTheEarlierOutputAsItWas) {
  const std::vector<side> sides{with_files({numbered_file(0, 40)}), with_files({numbered_file(0, 70)})};
  const struct {
    const char* name;
    bool image_header;
    std::size_t maker_at;  // in the list
    bool earlier;          // a file of the output's name before the merge
    int line;              // of the list
  } cases[] = {
      {"side b's maker, over an earlier image", true, 10 + 8 + 202 + 55 + 34 + 7, true, 19},
      {"side a's maker, over an earlier image", false, 10 + 7, true, 2},
      {"side b's maker, no earlier file", true, 10 + 8 + 202 + 55 + 34 + 7, false, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image(sides, c.image_header));
    split_with_pipes(folder, "game.fds");
    bytes list = folder.files().at("filelist.txt");
    ASSERT_EQ(list.at(c.maker_at), '3');
    list.at(c.maker_at) = 'g';
    folder.write("filelist.txt", list);
    const bytes earlier(300000, 'x');
    if (c.earlier) folder.write("new.fds", earlier);

    terminal_session session(folder.path(), fixture::built_program("diskweave"));
    ASSERT_TRUE(session.wait_for(fixture::weave_banner));
    session.type("new.fds\r");
    ASSERT_TRUE(session.wait_for("ERROR! Invalid hex string g1 read!\n It stands on line " + std::to_string(c.line) +
                                 " of filelist.txt.\n" + waiting))
        << session.output();
    session.type("\x03");
    EXPECT_EQ(session.wait_exit(), 128 + SIGINT);
    const auto files = folder.files();
    ASSERT_EQ(files.count("new.fds"), c.earlier ? 1u : 0u);
    if (c.earlier) {
      EXPECT_TRUE(files.at("new.fds") == earlier);
    }
  }
}

TEST(Terminal, PauseWaitsOnATerminalWhoseOutputIsAPipe) {
  split_on_terminal run(fixture::image(one_side, false), nullptr, over::terminal_input_only);
  auto& session = run.session;
  ASSERT_TRUE(session.wait_for("Starting files." + waiting)) << "the prompt is in the pipe before the wait";
  EXPECT_TRUE(session.quiet_for(300));
  EXPECT_TRUE(session.running()) << "the pause waits for its key";
  pass_pauses(session, 1, 4);
  EXPECT_EQ(session.wait_exit(), 0);
}

TEST(Terminal, CallerThatIgnoresCtrlCKeepsThePauseWaiting) {
  split_on_terminal run(fixture::image(one_side, false), nullptr, over::terminal,
                        "trap '' INT; exec '" + fixture::built_program("diskcarve") + "'");
  auto& session = run.session;
  ASSERT_TRUE(session.wait_for(waiting));
  session.type("\x03");
  EXPECT_TRUE(session.quiet_for(300));
  EXPECT_TRUE(session.running()) << "Ctrl-C, ignored, neither ends the run nor passes the pause";
  pass_pauses(session, 1, 4);
  EXPECT_EQ(session.wait_exit(), 0);
}

TEST(Terminal, StoppedByCtrlZTheTerminalHasTheModeTheProgramFound) {
  // Under a session leader the program has job control: Ctrl-Z stops it.
  split_on_terminal run(fixture::image(one_side, false), nullptr, over::terminal_under_leader);
  auto& session = run.session;
  const termios& found = run.found;
  ASSERT_TRUE(session.wait_for(waiting));
  EXPECT_FALSE(fixture::same_mode(session.mode(), found));
  const pid_t program = session.foreground_group();
  session.type("\x1a");
  for (int i = 0; i < 200 && terminal_session::state(program) != 'T'; ++i) session.quiet_for(10);
  ASSERT_EQ(terminal_session::state(program), 'T') << "stopped";
  EXPECT_TRUE(fixture::same_mode(session.mode(), found)) << "the shell has the terminal as it left it";
  kill(-program, SIGCONT);
  ASSERT_TRUE(session.wait_for(waiting, 2)) << "continued, the pause shows its prompt again";
  EXPECT_TRUE(session.quiet_for(200));
  session.type("k");
  pass_pauses(session, 3, 5);
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_TRUE(fixture::same_mode(session.mode(), found));
}

}  // namespace

namespace {

// The names of the files in the folder other than the image, for the
// messages of a failed check.
std::vector<std::string> dump_files_in(fixture::folder_files files) {
  std::vector<std::string> names;
  for (const auto& [name, data] : files) {
    if (name != "game.fds" && name != "filelist.txt") names.push_back(name);
  }
  return names;
}

// The list that a split ended early leaves: the first `length` bytes, the
// side count still 0.
bytes list_cut_at(const std::vector<side>& sides, std::size_t length) {
  bytes list = fixture::expected_list(sides, false);
  list.resize(length);
  list[7] = '\0';
  return list;
}

TEST(Terminal, TerminalThatGoesAwayBetweenTwoPausesEndsTheRunAtTheNextOne) {
  // The output goes through a pipe to a reader that has stopped reading (a
  // pager, `| tee` on a busy disk): the program still shows what it printed
  // since the first pause when the window is closed; it then reaches its
  // next pause with no terminal and no SIGHUP.
  std::vector<fixture::disk_file> many;
  for (int i = 0; i < 80; ++i) many.push_back(numbered_file(static_cast<std::uint8_t>(i), 3));
  const std::vector<side> sides{with_files(many), with_files({numbered_file(0, 70)})};
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(sides, false));
  terminal_session session(folder.path(), fixture::built_program("diskcarve"), over::terminal_input_under_leader);
  session.limit_output(4096);
  ASSERT_TRUE(session.wait_for(fixture::carve_banner)) << session.output();
  session.type("game.fds\r");
  ASSERT_TRUE(session.wait_for("Starting files." + waiting)) << session.output();
  session.type("k");
  // 80 lines of about 75 bytes: more than the pipe holds.
  ASSERT_TRUE(session.wait_until_output_full()) << session.output();
  session.hang_up();
  EXPECT_EQ(session.wait_exit(), 128 + SIGHUP) << session.output();
  const std::string out = session.output();
  EXPECT_NE(out.find("FILE 4f ID"), std::string::npos) << "what was printed is all shown:\n" << out;
  EXPECT_EQ(out.find("End of disk side."), std::string::npos) << out;

  const auto files = folder.files();
  EXPECT_EQ(files.at("filelist.txt"), list_cut_at(sides, 10 + 202 + 80 * 55));
  const auto dumps = dump_files_in(files);
  ASSERT_EQ(dumps.size(), 80u) << "side a's files, none of side b";
  for (int i = 0; i < 80; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%02X.dka", i);
    EXPECT_EQ(files.at(name), sides[0].files[static_cast<std::size_t>(i)].data) << name;
  }
}

// A pause stopped (SIGSTOP) while it waits, its terminal closed meanwhile,
// then continued: its read meets the end of the input, not an error.
TEST(Terminal, PauseWhoseReadMeetsTheEndOfInputEndsTheRunThere) {
  const std::vector<side> sides{with_files({numbered_file(0, 40), numbered_file(1, 50), numbered_file(2, 60)}, 1),
                                with_files({numbered_file(0, 70), numbered_file(1, 80)})};
  const struct {
    const char* name;
    int pause;
    std::size_t list_length;
    std::vector<std::string> dump_files;
  } cases[] = {
      {"side a's first pause", 1, 10 + 202, {}},
      {"side a's hidden-file test", 2, 10 + 202 + 2 * 55, {"00.dka", "01.dka"}},
      {"side a's end", 4, 10 + 202 + 3 * 55 + 32, {"00.dka", "01.dka", "02.dka"}},
      {"side b's first pause", 5, 10 + 202 + 3 * 55 + 34 + 202, {"00.dka", "01.dka", "02.dka"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image(sides, false));
    terminal_session session(folder.path(), fixture::built_program("diskcarve"), over::terminal_under_leader);
    ASSERT_TRUE(session.wait_for(fixture::carve_banner)) << session.output();
    session.type("game.fds\r");
    pass_pauses(session, 1, c.pause - 1);
    ASSERT_TRUE(session.wait_for(waiting, c.pause)) << session.output();
    ASSERT_TRUE(session.stop());
    session.hang_up();
    session.resume();
    EXPECT_EQ(session.wait_exit(), 128 + SIGHUP);
    const auto files = folder.files();
    EXPECT_EQ(files.at("filelist.txt"), list_cut_at(sides, c.list_length));
    EXPECT_EQ(dump_files_in(files), c.dump_files) << "no dump file written after the pause";
  }
}

// The merge has its answer only from a user who is there: a terminal that
// goes away while the prompt waits, even after part of a name, ends the
// run with nothing written, neither quorl.tmp nor the name typed.
TEST(Terminal, TerminalThatGoesAwayAtTheMergersPromptWritesNothing) {
  const struct {
    const char* name;
    std::string typed;  // before the window closes
    bool stopped;       // the read continued after it closed: end of input
  } cases[] = {
      {"nothing typed", "", false},
      {"nothing typed, the read ends", "", true},
      {"part of a name", "new.f", false},
      {"a name ended by Ctrl-D", "new.fds\x04", false},
      {"a name ended by Ctrl-D, the read ends", "new.fds\x04", true},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier quorl.tmp" : ""));
      const auto folder = fixture::test_folder();
      folder.write("game.fds", fixture::image(one_side, false));
      split_with_pipes(folder, "game.fds");
      if (earlier) folder.write("quorl.tmp", bytes(70000, 'q'));
      const auto before = folder.files();
      terminal_session session(folder.path(), fixture::built_program("diskweave"), over::terminal_under_leader);
      ASSERT_TRUE(session.wait_for(fixture::weave_banner)) << session.output();
      if (!c.typed.empty()) {
        session.type(c.typed);
        ASSERT_TRUE(session.wait_for(c.typed.substr(0, 5))) << "echoed: " << session.output();
      }
      if (c.typed.ends_with('\x04')) {
        // The name is the program's once the line discipline hands it over.
        for (int i = 0; i < 500 && session.unread_input() != 0; ++i) session.quiet_for(5);
        ASSERT_EQ(session.unread_input(), 0);
      }
      if (c.stopped) {
        ASSERT_TRUE(session.stop());
      }
      session.hang_up();
      session.resume();
      EXPECT_EQ(session.wait_exit(), 128 + SIGHUP) << session.output();
      fixture::expect_same_files(folder.files(), before);
    }
  }
}

}  // namespace

namespace {

// A terminal that an earlier program left in non-blocking mode: the
// merger's prompt and each pause wait for the user as on any terminal;
// nothing is written before the answer, and the run ends only at a key.
TEST(Terminal, NonBlockingTerminalIsWaitedForAtThePromptAndAtThePauses) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(one_side, false));
  split_with_pipes(folder, "game.fds");
  const auto before = folder.files();
  terminal_session session(folder.path(), fixture::built_program("diskweave"), over::terminal_non_blocking);
  ASSERT_TRUE(session.wait_for(fixture::weave_banner)) << session.output();
  EXPECT_TRUE(session.quiet_for(300)) << session.output();
  EXPECT_TRUE(session.running());
  fixture::expect_same_files(folder.files(), before);
  session.type("new.fds\r");
  ASSERT_TRUE(session.wait_for(waiting)) << session.output();
  EXPECT_TRUE(session.quiet_for(300));
  EXPECT_TRUE(session.running()) << "the pause took EAGAIN for a lost terminal";
  session.type("k");
  EXPECT_EQ(session.wait_exit(), 0) << session.output();
  EXPECT_TRUE(folder.files().count("new.fds"));
  EXPECT_FALSE(folder.files().count("quorl.tmp"));

  // The splitter's pauses too.
  split_on_terminal split(fixture::image(one_side, false), nullptr, over::terminal_non_blocking);
  ASSERT_TRUE(split.session.wait_for(waiting)) << split.session.output();
  EXPECT_TRUE(split.session.quiet_for(300));
  EXPECT_TRUE(split.session.running());
  pass_pauses(split.session, 1, 4);
  EXPECT_EQ(split.session.wait_exit(), 0) << split.session.output();
}

}  // namespace
