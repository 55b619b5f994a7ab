/*
 * Turns a typed answer into the name meant, with the platform telling whether names come as shell
 * words here. A new name goes through new_name_as_meant, which tries the shell reading only where
 * holds_shell_quoting finds its traces and otherwise falls back to new_name_unquoted. No state is
 * kept between calls.
 */
#include "front_door/answers.h"

#include "platform/path_rules.h"
#include "shared/text.h"

namespace console {

std::optional<std::string> too_long_line(std::string_view name) {
  const auto why = path_rules::too_long_to_open(name);
  if (!why) return std::nullopt;
  using measure = path_rules::too_long::measure;
  switch (why->counted) {
    case measure::characters:
      return text::format(" The name is longer than %zu characters.\n", why->most);
    case measure::bytes_in_one_name:
      return text::format(" The name is longer than the file system takes (%zu bytes in one name, %zu at most).\n",
                          why->length, why->most);
    case measure::bytes_in_all:
      // A path too long as a whole leaves the switch for the return after it.
      break;
  }
  return text::format(" The name is longer than the file system takes (%zu bytes in one path).\n", why->length);
}

std::optional<std::string> answer_as_shell_word(std::string_view answer) {
  if (!names_come_as_shell_words()) return std::nullopt;
  return shell_word(answer, home_folder());
}

std::string new_name_unquoted(std::string_view answer) {
  // The size check keeps a lone ' from counting as both quotes, which would leave an empty name.
  if (names_come_as_shell_words() && answer.size() >= 2 && answer.front() == '\'' && answer.back() == '\'') {
    answer = answer.substr(1, answer.size() - 2);
  }
  return std::string(answer);
}

bool holds_shell_quoting(std::string_view answer, bool tilde_stands) {
  if (answer.starts_with("~/") && !tilde_stands) return true;
  for (std::size_t at = answer.find('\\'); at != std::string_view::npos; at = answer.find('\\', at + 1)) {
    if (at + 1 < answer.size() && std::string_view(" \t'\"").find(answer[at + 1]) != std::string_view::npos) return true;
  }
  return false;
}

std::string new_name_as_meant(std::string_view answer, bool tilde_stands) {
  if (holds_shell_quoting(answer, tilde_stands)) {
    if (auto word = answer_as_shell_word(answer)) return *word;
  }
  return new_name_unquoted(answer);
}

std::optional<std::string> answer_from(const characters& next) { return read_answer_from(next); }

}  // namespace console
