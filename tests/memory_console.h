// A console for tests: input given as text, output kept as text, each pause
// shown as a pause that does not wait.
#pragma once

#include <functional>
#include <string>

#include "front_door/answers.h"

namespace console {

class memory_console final : public console {
 public:
  explicit memory_console(std::string input = "") : input_(std::move(input)) {}
  void print(std::string_view text) override { output += text; }
  void wait() override {
    ++pauses;
    if (at_each_pause) at_each_pause();
    output += pause_prompt;
    output += '\n';
  }
  std::optional<std::string> read_answer() override {
    return read_answer_from([this]() -> std::optional<char> {
      if (read_ == input_.size()) return std::nullopt;
      return input_[read_++];
    });
  }

  // Text kept in memory is shown, unless a test makes the console one
  // that could not be written.
  bool failed() override { return cannot_be_written; }
  bool cannot_be_written = false;

  std::string output;
  int pauses = 0;
  // Called at each wait: a test looks at the files there, as a run ended at
  // that pause would leave them.
  std::function<void()> at_each_pause;
  // How much of the input has been read.
  std::size_t read() const { return read_; }

 private:
  std::string input_;
  std::size_t read_ = 0;
};

}  // namespace console
