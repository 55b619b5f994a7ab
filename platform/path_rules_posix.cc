// Names outside Windows.
#include <algorithm>
#include <climits>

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

// The limits of Linux's file systems: 255 bytes a name, PATH_MAX with the
// NUL that ends a path.
std::optional<too_long> too_long_to_open(std::string_view name) {
  constexpr std::size_t name_most = file_names::longest_name_part;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (end - start > name_most) return too_long{too_long::measure::bytes_in_one_name, end - start, name_most};
    start = end + 1;
  }
  constexpr std::size_t path_most = PATH_MAX - 1;
  if (name.size() > path_most) return too_long{too_long::measure::bytes_in_all, name.size(), path_most};
  return std::nullopt;
}

}  // namespace path_rules

namespace file_names {

const char* const side_letter_refused_where = "";

}  // namespace file_names
