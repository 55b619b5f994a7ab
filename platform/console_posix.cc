// The console outside Windows: standard output buffered between waits, and
// the answer read from standard input (the pause is pause_posix.cc's).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/utf8.h"

namespace console {

real_console::real_console() {
  // Buffered between waits, so that the echo of a large image stays fast.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

real_console::~real_console() { std::fflush(stdout); }

void real_console::print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// A write that failed leaves the stream's error mark, which stays.
bool real_console::failed() { return std::fflush(stdout) != 0 || std::ferror(stdout); }

// Characters, not bytes: each UTF-8 sequence counts once, any other byte
// on its own.
bool answer_fits(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size(); ++characters) {
    at += std::max<std::size_t>(1, utf8::sequence_length(name, at));
  }
  return characters <= max_answer_length;
}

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

std::optional<std::string> answer_as_shell_word(std::string_view answer) {
  const char* home = std::getenv("HOME");
  return shell_word(answer, home ? home : "");
}

std::string new_name_unquoted(std::string_view answer) {
  if (answer.size() >= 2 && answer.front() == '\'' && answer.back() == '\'') answer = answer.substr(1, answer.size() - 2);
  return std::string(answer);
}

std::optional<std::string> real_console::read_answer() {
  std::fflush(stdout);
  auto answer = read_answer_from(next_input_character);
  // Input that ended because its terminal went away, before an answer or
  // in the middle of one (a name ended by Ctrl-D, then the window closed):
  // nobody is there to answer, and the run ends before it writes anything.
  const bool input_ended = std::feof(stdin) || std::ferror(stdin);
  if (input_ended && input_lost()) _exit(exit_status::hung_up);
  return answer;
}

}  // namespace console
