// The console: one output stream for every message, the pause, and the one
// word that a run reads from standard input.
#pragma once

#include <cstddef>
#include <functional>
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

  // Waits for the user, once everything printed is shown. A run may end at
  // a pause (Ctrl-C, the window closed), so the hook set by
  // before_each_wait() first puts on disk what the run has produced.
  void pause() {
    if (before_wait_) before_wait_();
    wait();
  }
  // One word: leading blanks, tabs and line ends skipped, ended by the next
  // one. Nothing when input ends before a word. Everything printed is shown
  // before it is read.
  virtual std::optional<std::string> read_word() = 0;

  void before_each_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }

 protected:
  virtual void wait() = 0;

 private:
  std::function<void()> before_wait_;
};

// Standard input and output.
class real_console final : public console {
 public:
  real_console();
  ~real_console() override;
  void print(std::string_view text) override;
  std::optional<std::string> read_word() override;

 protected:
  void wait() override;
};

// The word that stands at the start of input, and how much of it was used.
std::optional<std::string> first_word(std::string_view input, std::size_t& used);

}  // namespace console
