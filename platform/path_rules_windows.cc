// Names on Windows.
#include "platform/path_rules.h"
#include "platform/windows_text.h"

namespace path_rules {

constinit const file_names::name_rules& this_system = windows;

// Windows counts a name's characters in UTF-16 units; bytes that are no
// UTF-8 count one each.
std::size_t name_length(std::string_view name) {
  const auto wide = windows_text::wide(name);
  return wide ? wide->size() : name.size();
}

// The 259 characters of a Windows path, its MAX_PATH without the NUL.
std::optional<too_long> too_long_to_open(std::string_view name) {
  constexpr std::size_t most = 259;
  const std::size_t length = name_length(name);
  if (length > most) return too_long{too_long::measure::characters, length, most};
  return std::nullopt;
}

}  // namespace path_rules

namespace file_names {

const char* const side_letter_refused_where = " on Windows";

}  // namespace file_names
