// The console: one output stream for every message, the wait of a pause,
// and the answer that a run reads from standard input.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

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
  // The answer at a prompt, read from one line of input (see
  // answer_reader). Nothing when input ends before the answer. Everything
  // printed is shown before it is read.
  virtual std::optional<std::string> read_answer() = 0;
  // Shows everything printed so far; true when any text printed in the run
  // could not be shown (standard output on a full disk, say).
  virtual bool failed() = 0;
};

// The characters of input, one at a time; nothing at its end.
using characters = std::function<std::optional<char>()>;
// What an answer is, read from the characters of input: the programs' own
// reading of a typed answer, the same on every platform. It asks for no
// character past the line that ends the answer.
using answer_reader = std::optional<std::string> (*)(const characters& next);

// Whether a name pasted or dropped at a prompt comes as a shell writes it
// (quoted, escaped, ~/ for the home folder), as outside Windows. On
// Windows it comes as it stands, and a backslash separates folders.
bool names_come_as_shell_words();
// The folder that a shell word's ~/ stands for; "" where none is known.
std::string home_folder();

// Standard input and output; an answer is read from standard input by
// `reader`.
class real_console final : public console {
 public:
  explicit real_console(answer_reader reader);
  ~real_console() override;
  void print(std::string_view text) override;
  void wait() override;
  std::optional<std::string> read_answer() override;
  bool failed() override;

 private:
  answer_reader reader_;
};

}  // namespace console
