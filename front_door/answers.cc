#include "front_door/answers.h"

#include "platform/path_rules.h"

namespace console {

bool answer_fits(std::string_view name) { return path_rules::name_length(name) <= max_answer_length; }

std::optional<std::string> answer_as_shell_word(std::string_view answer) {
  if (!names_come_as_shell_words()) return std::nullopt;
  return shell_word(answer, home_folder());
}

std::string new_name_unquoted(std::string_view answer) {
  if (names_come_as_shell_words() && answer.size() >= 2 && answer.front() == '\'' && answer.back() == '\'') {
    answer = answer.substr(1, answer.size() - 2);
  }
  return std::string(answer);
}

std::optional<std::string> answer_from(const characters& next) { return read_answer_from(next); }

}  // namespace console
