// Names outside Windows.
#include <algorithm>

#include "platform/path_rules.h"
#include "platform/utf8.h"

namespace path_rules {

constinit const file_names::name_rules& this_system = posix;

// Characters, not bytes: each UTF-8 sequence counts once, any other byte
// on its own.
std::size_t name_length(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size(); ++characters) {
    at += std::max<std::size_t>(1, utf8::sequence_length(name, at));
  }
  return characters;
}

}  // namespace path_rules

namespace file_names {

const char* const side_letter_refused_where = "";

}  // namespace file_names
