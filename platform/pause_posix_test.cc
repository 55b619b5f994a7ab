// The pause on a terminal, run in a child process of its own whose standard
// input is a pseudo-terminal with a key already typed.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

extern "C" void callers_handler(int) {}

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
  console::real_console().wait();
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

}  // namespace
