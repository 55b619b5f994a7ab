// What a typed answer is: the name that a line of input holds, that name
// as a shell word or unquoted where names come so, and whether it is short
// enough. What differs between systems the platform tells (console.h,
// path_rules.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace console {

// The line that says why a name, given or typed, is too long for the
// system to open (path_rules::too_long_to_open); nothing when it is not.
std::optional<std::string> too_long_line(std::string_view name);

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

// Text that begins with ~/ read with the home folder's name in its place
// and the rest as it stands; nothing for other text, or with no home.
inline std::optional<std::string> with_home_folder(std::string_view text, std::string_view home) {
  if (home.empty() || !text.starts_with("~/")) return std::nullopt;
  std::string name(home);
  if (name.back() != '/') name += '/';
  return name.append(text.substr(2));
}

// The word that a POSIX shell reads from text: text in single quotes as it
// stands, in double quotes with \\ \" \$ and \` as the characters, a
// backslash's next character as it stands, and a leading ~/ as the home
// folder's. Nothing when the text is not one word (a blank outside quotes,
// a quote left open, a backslash at the end).
inline std::optional<std::string> shell_word(std::string_view text, std::string_view home) {
  std::string word;
  std::size_t at = 0;
  if (!home.empty() && text.starts_with("~/")) {
    word = home;
    if (word.back() != '/') word += '/';
    at = 2;
  }
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '\'') {
      const auto end = text.find('\'', at);
      if (end == std::string_view::npos) return std::nullopt;
      word += text.substr(at, end - at);
      at = end + 1;
    } else if (c == '"') {
      for (;;) {
        if (at == text.size()) return std::nullopt;
        char inside = text[at++];
        if (inside == '"') break;
        if (inside == '\\' && at < text.size() && std::string_view("\\\"$`").find(text[at]) != std::string_view::npos) {
          inside = text[at++];
        }
        word += inside;
      }
    } else if (c == '\\') {
      if (at == text.size()) return std::nullopt;
      word += text[at++];
    } else if (is_blank(c)) {
      return std::nullopt;
    } else {
      word += c;
    }
  }
  return word;
}

// The splitter's answer as a shell word, for an answer that names no file
// as it stands: a name dropped on a terminal or pasted from a shell comes
// quoted ('/home/me/my game.fds'), escaped (my\ game.fds) or as ~/x.fds.
// Nothing on Windows, where a backslash separates folders.
std::optional<std::string> answer_as_shell_word(std::string_view answer);

// The names that an answer at the splitter's prompt may mean, in the order
// they are tried: as typed; as a shell word; and, for an answer that begins
// with ~/, the home folder's with the rest as typed (~/roms/Zelda no
// Densetsu (Japan).fds, which no shell reads as one word). Each once.
std::vector<std::string> readings_of(std::string_view answer);

// The text that tells which reading of an answer was tried when none names
// a file (" (read as /home/me/roms/x y.fds)"); empty for an answer read
// only as typed.
std::string read_as(std::string_view answer);

// The merger's answer for a new name that names no file: one pair of
// single quotes around it removed outside Windows, as a drop on a terminal
// quotes it; on Windows the answer as it stands.
std::string new_name_unquoted(std::string_view answer);

// Whether a new name as typed cannot be the name meant, and holds what a
// shell's quoting leaves: a leading ~/ where nothing named ~ stands, or a
// backslash before a blank or a quote.
bool holds_shell_quoting(std::string_view answer, bool tilde_stands);

// The merger's answer for a new name: as a shell word, as the splitter
// reads an answer, where it holds shell quoting; else new_name_unquoted.
std::string new_name_as_meant(std::string_view answer, bool tilde_stands);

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

// read_answer_from() over the characters of a real console.
std::optional<std::string> answer_from(const characters& next);

}  // namespace console
