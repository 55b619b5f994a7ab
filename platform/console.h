// The console: one output stream for every message, the wait of a pause,
// and the answer that a run reads from standard input.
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
// platform counts them in names: UTF-16 units on Windows, UTF-8 characters
// elsewhere.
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
  // The answer at a prompt: one line, as answer_in() reads it. Nothing
  // when input ends before the answer. Everything printed is shown before
  // it is read.
  virtual std::optional<std::string> read_answer() = 0;
  // Shows everything printed so far; true when any text printed in the run
  // could not be shown (standard output on a full disk, say).
  virtual bool failed() = 0;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The name that a line holds: blanks and tabs at either end removed, then
// one pair of double quotes around the whole of it, as a path copied in
// Windows or a file dropped on its console comes.
inline std::string answer_in(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  return std::string(line);
}

// The answer reader of every console: `next` gives one character at a time
// (nothing at the end of input). Blanks, tabs and line ends before the
// answer are skipped; the answer's line ends at LF, CR LF or the end of
// input (a CR right before it dropped too), and blanks inside it stay. Nothing is asked for after the LF that
// ends the line, so input after it stays unread.
template <typename Next>
std::optional<std::string> read_answer_from(Next next) {
  std::optional<char> c;
  do {
    c = next();
  } while (c && (is_blank(*c) || *c == '\n' || *c == '\r'));
  if (!c) return std::nullopt;
  std::string line;
  for (; c && *c != '\n'; c = next()) line += *c;
  // The CR of a CR LF, or of a last line cut before its LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return answer_in(line);
}

// The answer at standard input, taken a character at a time.
inline std::optional<std::string> read_answer_from_standard_input() {
  return read_answer_from([]() -> std::optional<char> {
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
  std::optional<std::string> read_answer() override;
  bool failed() override;
};

}  // namespace console
