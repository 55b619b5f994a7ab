// except.txt read into its entries. An entry is the image's name up to a
// CR LF, then the selection line: the dump field, 12 columns wide, a blank,
// the 8-byte file name field, and a CR LF (the last entry may end without).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace weave {

inline constexpr std::size_t dump_field_width = 12;
// The most characters an image name of an entry holds, as the system
// counts them in names: the list's own limit, on every system.
inline constexpr std::size_t max_source_name_length = 259;

// Where reading an entry stopped.
enum class entry_fault {
  no_line_end,     // no line end after the image name
  line_ends,       // a line ends otherwise than in CR LF
  name_too_long,   // the image name is longer than max_source_name_length
  tab,             // a tab where the selection line holds blanks
  width,           // the selection line's CR LF stands out of its place
  cut_short,       // the list ends inside the entry
};

struct dump_field {
  std::string name;  // up to its first blank after the first column
  std::uint8_t side_letter = 0;
};

struct exception_entry {
  std::size_t start = 0;  // of its image name, in the list's bytes
  std::string source;     // the image's name, as a file name
  std::optional<dump_field> dump;
  bytes file_name;
  std::optional<entry_fault> fault;
};

// A dump field that names no dump file.
struct misnamed_dump_field {
  std::string source;
  std::string name;
};

struct exceptions_list {
  // Every entry's image, from the first on, as far as the entries stand in
  // their places: the images that no dump file may replace.
  std::vector<std::string> images;
  // The first dump field, as far as the entries stand in their places,
  // that names no dump file.
  std::optional<misnamed_dump_field> misnamed;
  // In the list's order, up to the first with a fault.
  std::vector<exception_entry> entries;
};

// The list's bytes read, after a byte order mark.
exceptions_list read_exceptions_list(std::span<const std::uint8_t> list);

}  // namespace weave
