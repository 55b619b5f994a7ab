// The console outside Windows: standard output buffered between waits, and
// the answer read from standard input (the pause is pause_posix.cc's).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/exit_status.h"

namespace console {

real_console::real_console(answer_reader reader) : reader_(reader) {
  // Buffered between waits, so that the echo of a large image stays fast.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  // A console whose reader is gone (a pipe into head) ends no run between
  // its writes and renames: the write fails, and the run ends with status 1
  // once its files are in place.
  std::signal(SIGPIPE, SIG_IGN);
}

real_console::~real_console() { std::fflush(stdout); }

void real_console::print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// A write that failed leaves the stream's error mark, which stays.
bool real_console::failed() { return std::fflush(stdout) != 0 || std::ferror(stdout); }

namespace {

// Whether standard input ended because its terminal went away, not because
// the user ended it (Ctrl-D, the end of a pipe).
bool input_lost() {
  if (std::ferror(stdin)) return errno == EIO;
  termios mode;
  return tcgetattr(STDIN_FILENO, &mode) != 0 && errno == EIO;
}

// A character of standard input. A terminal that an earlier program left
// in non-blocking mode answers "not yet" (EAGAIN): that is waited for, and
// is neither the end of input nor a lost terminal.
std::optional<char> next_input_character() {
  for (;;) {
    const int c = std::getchar();
    if (c != EOF) return static_cast<char>(c);
    if (!std::ferror(stdin) || (errno != EAGAIN && errno != EWOULDBLOCK)) return std::nullopt;
    std::clearerr(stdin);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, -1) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

bool names_come_as_shell_words() { return true; }

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::optional<std::string> real_console::read_answer() {
  std::fflush(stdout);
  auto answer = reader_(next_input_character);
  // Input that ended because its terminal went away, before an answer or
  // in the middle of one (a name ended by Ctrl-D, then the window closed):
  // nobody is there to answer, and the run ends before it writes anything.
  const bool input_ended = std::feof(stdin) || std::ferror(stdin);
  if (input_ended && input_lost()) _exit(exit_status::hung_up);
  return answer;
}

}  // namespace console
