// The pause, the prompt and the output outside Windows, run in a child
// process of its own: on a pseudo-terminal with a key already typed, on one
// whose window is gone, with standard input no terminal, and with standard
// output a pipe that is full for a while.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"

namespace {

extern "C" void callers_handler(int) {}

// An answer as the line up to its LF: these tests look at when the console
// reads and shows, not at what an answer is.
std::optional<std::string> line_up_to_lf(const console::characters& next) {
  std::optional<std::string> line;
  for (auto c = next(); c && *c != '\n'; c = next()) line = line.value_or("") + *c;
  return line;
}

// In the child: 0 when every signal that the pause catches has the
// caller's handler back after it.
int pause_then_check_handlers() {
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return 10;
  dup2(terminal, STDIN_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  const int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
  for (const int signal_number : caught) {
    struct sigaction action {};
    action.sa_handler = callers_handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  if (write(master, "k", 1) != 1) return 11;
  console::real_console(line_up_to_lf).wait();
  for (const int signal_number : caught) {
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    if (now.sa_handler != callers_handler) return signal_number;
  }
  return 0;
}

TEST(TerminalPause, GivesTheCallersSignalHandlersBack) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(pause_then_check_handlers());
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << "the handler of this signal was not given back";
}

// What a child process ending with `status` printed on standard output
// (a pipe), and that status; 128 and the signal's number when a signal
// ended it.
struct child_end {
  std::string output;
  int status = -1;
};

child_end run_child(const std::function<int()>& body) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    _exit(body());
  }
  close(out[1]);
  child_end end;
  char chunk[4096];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) end.output.append(chunk, static_cast<std::size_t>(got));
  close(out[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return end;
}

// Standard input of each kind the pause meets; a negative number when it
// cannot be made.
const struct input_kind {
  const char* name;
  std::function<int()> open;
} input_kinds[] = {
    {"a pipe holding the answer",
     [] {
       int in[2];
       if (pipe(in) != 0 || write(in[1], "game.fds\n", 9) != 9) return -1;
       close(in[1]);
       return in[0];
     }},
    {"the null device", [] { return open("/dev/null", O_RDONLY); }},
    {"a terminal with a key typed",
     [] {
       int master = -1, terminal = -1;
       if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return -1;
       if (write(master, "k", 1) != 1) return -1;
       return terminal;  // the master stays open in the child
     }},
};

// A run killed right after a pause (or the prompt) keeps what it printed
// before: the pause shows it, it is not held to the end of the run.
TEST(ConsolePause, WhatWasPrintedIsShownOnceThePauseIsPassed) {
  for (const auto& kind : input_kinds) {
    SCOPED_TRACE(kind.name);
    const auto end = run_child([&] {
      const int in = kind.open();
      if (in < 0) return 10;
      dup2(in, STDIN_FILENO);
      console::real_console con(line_up_to_lf);
      con.print("FILE COUNT:2\nStarting files.");
      con.wait();
      _exit(0);  // as a kill ends it: nothing more is flushed
    });
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(end.output.starts_with("FILE COUNT:2\nStarting files." + std::string(console::pause_prompt))) << end.output;
  }
}

TEST(ConsolePrompt, WhatWasPrintedIsShownOnceTheAnswerIsRead) {
  const auto end = run_child([] {
    int in[2];
    if (pipe(in) != 0 || write(in[1], "new.fds\n", 8) != 8) return 10;
    close(in[1]);
    dup2(in[0], STDIN_FILENO);
    console::real_console con(line_up_to_lf);
    con.print("FDS File to write to:\n");
    _exit(con.read_answer() == "new.fds" ? 0 : 11);  // as a kill ends it
  });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.output, "FDS File to write to:\n");
}

// Standard input a terminal whose window was closed before the run came to
// the pause or the prompt: no SIGHUP came, and the run ends there as if it
// had.
TEST(ConsolePause, TerminalGoneBeforeThePauseOrThePromptEndsTheRun) {
  const struct {
    const char* name;
    std::function<void(console::real_console&)> wait;
  } cases[] = {
      {"pause", [](console::real_console& con) { con.wait(); }},
      {"prompt", [](console::real_console& con) { [[maybe_unused]] const auto answer = con.read_answer(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto end = run_child([&] {
      int master = -1, terminal = -1;
      if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return 10;
      if (write(master, "k\n", 2) != 2) return 11;  // typed before the window closed
      close(master);
      dup2(terminal, STDIN_FILENO);
      console::real_console con(line_up_to_lf);
      con.print("Starting files.");
      c.wait(con);
      return 0;
    });
    EXPECT_EQ(end.status, 129) << end.output;
    EXPECT_TRUE(end.output.starts_with("Starting files.")) << end.output;
  }
}

// In the child: 0 when the console tells a failure after its output could
// not be written once (a pipe full, read only later) and then could.
int fail_once_then_check() {
  int out[2], in[2];
  if (pipe(out) != 0 || pipe(in) != 0 || write(in[1], "new.fds\n", 8) != 8) return 10;
  dup2(out[1], STDOUT_FILENO);
  dup2(in[0], STDIN_FILENO);
  if (fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) != 0 || fcntl(out[0], F_SETFL, O_NONBLOCK) != 0) return 11;
  const char byte = 'x';
  while (write(STDOUT_FILENO, &byte, 1) == 1) {
  }
  console::real_console con(line_up_to_lf);
  con.print("FDS File to write to:\n");
  if (con.read_answer() != "new.fds") return 12;  // its flush finds the pipe full
  char chunk[4096];
  while (read(out[0], chunk, sizeof chunk) > 0) {
  }
  con.print("Program files merged successfully.\n");
  return con.failed() ? 0 : 13;
}

TEST(ConsoleOutput, AWriteThatFailedOnceIsAFailureThoughLaterWritesWork) {
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(fail_once_then_check());
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
}

}  // namespace
