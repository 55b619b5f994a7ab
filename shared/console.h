// The console: one output stream for every message, the pause, and the one
// word that a run reads from standard input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The most characters an answer at the prompt may hold.
inline constexpr std::size_t max_answer_length = 259;

// What the pause prints where the programs provide it themselves.
inline constexpr std::string_view pause_prompt = "Press any key to continue . . . ";

class console {
 public:
  virtual ~console() = default;
  virtual void print(std::string_view text) = 0;
  // Flushes everything printed, then waits for the user.
  virtual void pause() = 0;
  // One word: leading blanks, tabs and line ends skipped, ended by the next
  // one. Nothing when input ends before a word.
  virtual std::optional<std::string> read_word() = 0;
};

// Standard input and output.
class real_console final : public console {
 public:
  real_console();
  ~real_console() override;
  void print(std::string_view text) override;
  void pause() override;
  std::optional<std::string> read_word() override;
};

// A console for tests: input given as text, output kept as text, each pause
// shown as a pause that does not wait.
class memory_console final : public console {
 public:
  explicit memory_console(std::string input = "") : input_(std::move(input)) {}
  void print(std::string_view text) override { output += text; }
  void pause() override;
  std::optional<std::string> read_word() override;

  std::string output;
  int pauses = 0;

 private:
  std::string input_;
  std::size_t read_ = 0;
};

// The word that stands at the start of input, and how much of it was used.
std::optional<std::string> first_word(std::string_view input, std::size_t& used);

}  // namespace console
