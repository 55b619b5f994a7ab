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

}  // namespace path_rules

namespace file_names {

const char* const side_letter_refused_where = " on Windows";

}  // namespace file_names
