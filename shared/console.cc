/*
 * Reads words and prints text, either in memory or on standard input and output. The memory
 * console collects its output and counts pauses, while the real one buffers stdout and flushes it
 * at a pause and on destruction.
 */
#include "shared/console.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace console {

namespace {

bool is_separator(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// From "my game\n" with `used` at 0 this gives "my" and sets `used` to 2; the next call gives
// "game" and 7.
std::optional<std::string> first_word(std::string_view input, std::size_t& used) {
  std::size_t i = used;
  while (i < input.size() && is_separator(static_cast<unsigned char>(input[i]))) ++i;
  if (i == input.size()) {
    used = i;
    return std::nullopt;
  }
  const std::size_t start = i;
  while (i < input.size() && !is_separator(static_cast<unsigned char>(input[i]))) ++i;
  used = i;
  return std::string(input.substr(start, i - start));
}

void memory_console::pause() {
  ++pauses;
  output += pause_prompt;
  output += '\n';
}

std::optional<std::string> memory_console::read_word() { return first_word(input_, read_); }

real_console::real_console() {
  // Static because stdout keeps using the buffer after the constructor returns.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

real_console::~real_console() { std::fflush(stdout); }

void real_console::print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

#ifdef _WIN32

void real_console::pause() {
  // PAUSE writes from another process, so buffered text must go out first.
  std::fflush(stdout);
  std::system("PAUSE");
}

#else

namespace {

// One key press, unechoed, when standard input is a terminal.
void wait_for_key() {
  // Piped input is left unread.
  if (!isatty(STDIN_FILENO)) return;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // Without ICANON, read() returns at a key press instead of at a line end.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key;
  [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void real_console::pause() {
  print(pause_prompt);
  std::fflush(stdout);
  wait_for_key();
  print("\n");
}

#endif

std::optional<std::string> real_console::read_word() {
  // An int, so that EOF stays distinct from the byte 0xFF.
  int c;
  do {
    c = std::getchar();
  } while (c != EOF && is_separator(c));
  if (c == EOF) return std::nullopt;
  std::string word;
  while (c != EOF && !is_separator(c)) {
    word += static_cast<char>(c);
    c = std::getchar();
  }
  return word;
}

}  // namespace console
