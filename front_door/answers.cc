/*
 * Turns a typed answer into the names it may mean, and words the message for a name too long to
 * open. Quoting is undone only where names_come_as_shell_words() holds; elsewhere an answer passes
 * through as typed. readings_of() lists several candidates in order, while new_name_as_meant()
 * settles on one.
 */
#include "front_door/answers.h"

#include <algorithm>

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
    // The return after the switch words this case, with the length but no limit.
    case measure::bytes_in_all:
      break;
  }
  return text::format(" The name is longer than the file system takes (%zu bytes in one path).\n", why->length);
}

std::optional<std::string> answer_as_shell_word(std::string_view answer) {
  if (!names_come_as_shell_words()) return std::nullopt;
  return shell_word(answer, home_folder());
}

std::vector<std::string> readings_of(std::string_view answer) {
  std::vector<std::string> readings{std::string(answer)};
  const auto add = [&](const std::optional<std::string>& reading) {
    // Drops a missing or repeated reading: game.fds is the same as a shell word and stays one
    // entry.
    if (reading && std::find(readings.begin(), readings.end(), *reading) == readings.end()) readings.push_back(*reading);
  };
  if (!names_come_as_shell_words()) return readings;
  add(answer_as_shell_word(answer));
  add(with_home_folder(answer, home_folder()));
  return readings;
}

std::string read_as(std::string_view answer) {
  const auto readings = readings_of(answer);
  // The typed text is always entry 0, so entry 1 is the first reading that differs from it.
  return readings.size() > 1 ? " (read as " + readings[1] + ")" : "";
}

std::string new_name_unquoted(std::string_view answer) {
  // The size check keeps a lone quote, both front and back, from counting as a pair.
  if (names_come_as_shell_words() && answer.size() >= 2 && answer.front() == '\'' && answer.back() == '\'') {
    answer = answer.substr(1, answer.size() - 2);
  }
  return std::string(answer);
}

bool holds_shell_quoting(std::string_view answer, bool tilde_stands) {
  if (answer.starts_with("~/") && !tilde_stands) return true;
  for (std::size_t at = answer.find('\\'); at != std::string_view::npos; at = answer.find('\\', at + 1)) {
    // A backslash at the very end has no next character and does not count.
    if (at + 1 < answer.size() && std::string_view(" \t'\"").find(answer[at + 1]) != std::string_view::npos) return true;
  }
  return false;
}

std::string new_name_as_meant(std::string_view answer, bool tilde_stands) {
  if (holds_shell_quoting(answer, tilde_stands)) {
    // Gives nothing for text that is not one word, such as ~/half 'open.fds.
    if (auto word = answer_as_shell_word(answer)) return *word;
    // ~/ and a name that is no shell word, as typed without quoting.
    if (names_come_as_shell_words() && !tilde_stands) {
      if (auto name = with_home_folder(answer, home_folder())) return *name;
    }
  }
  return new_name_unquoted(answer);
}

std::optional<std::string> answer_from(const characters& next) { return read_answer_from(next); }

}  // namespace console
