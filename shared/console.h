// The console: one output stream for every message, the wait of a pause,
// and the one word that a run reads from standard input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The most characters an answer at the prompt may hold.
inline constexpr std::size_t max_answer_length = 259;

// Whether a name (UTF-8) holds at most max_answer_length characters, as the
// platform counts them in names: UTF-16 units on Windows, bytes elsewhere.
bool answer_fits(std::string_view name);

// What the pause prints while it waits.
inline constexpr std::string_view pause_prompt = "Press any key to continue . . . ";

class console {
 public:
  virtual ~console() = default;
  virtual void print(std::string_view text) = 0;
  // Shows everything printed, then the pause's prompt, and waits for one key
  // press where a user is there to press one. A run may end here (Ctrl-C, a
  // closed window): each run puts its files on disk before it waits.
  virtual void wait() = 0;
  // One word: leading blanks, tabs and line ends skipped, ended by the next
  // one. Nothing when input ends before a word. Everything printed is shown
  // before it is read.
  virtual std::optional<std::string> read_word() = 0;
  // Shows everything printed so far; true when any text printed in the run
  // could not be shown (standard output on a full disk, say).
  virtual bool failed() = 0;
};

inline bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The word reader of both consoles: `next` gives one character at a time
// (nothing at the end of input), and is not asked for more than the word
// and the separator that ends it.
template <typename Next>
std::optional<std::string> read_word_from(Next next) {
  std::optional<char> c;
  do {
    c = next();
  } while (c && is_word_separator(*c));
  if (!c) return std::nullopt;
  std::string word;
  for (; c && !is_word_separator(*c); c = next()) word += *c;
  return word;
}

// The word at standard input, taken a character at a time, so that input
// after it stays unread.
inline std::optional<std::string> read_word_from_standard_input() {
  return read_word_from([]() -> std::optional<char> {
    const int c = std::getchar();
    if (c == EOF) return std::nullopt;
    return static_cast<char>(c);
  });
}

// Standard input and output.
class real_console final : public console {
 public:
  real_console();
  ~real_console() override;
  void print(std::string_view text) override;
  void wait() override;
  std::optional<std::string> read_word() override;
  bool failed() override;
};

}  // namespace console
