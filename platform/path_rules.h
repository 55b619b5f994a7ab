// Names as this system reads them: the rules of file_names for the
// platform built for, chosen by its file (path_rules_posix.cc,
// path_rules_windows.cc), and file_names' checks under them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "shared/file_names.h"

namespace path_rules {

// Outside Windows: letter case counts, "/" alone separates folders, and a
// name is stored as it is given.
inline constexpr file_names::name_rules posix{
    .case_counts = true,
    .drops_trailing_dots_and_blanks = false,
    .separators = "/",
    .every_plain_letter_names_sides = true,
};

// Windows: letter case does not count, "\" and a drive's ":" separate
// folders too, and trailing dots and blanks are dropped. Of the side
// letters only "a" to "z", "{", "}" and "~" name files apart: it refuses
// "|" and control codes, and takes other letters for those of another side
// (upper case for lower, bytes from 0x80 up through its code pages).
inline constexpr file_names::name_rules windows{
    .case_counts = false,
    .drops_trailing_dots_and_blanks = true,
    .separators = "/\\:",
    .every_plain_letter_names_sides = false,
};

// The rules of the system built for.
extern const file_names::name_rules& this_system;

// The characters of a name (UTF-8) as the system counts them in names:
// UTF-16 units on Windows, UTF-8 characters elsewhere.
std::size_t name_length(std::string_view name);

// A name longer than the system opens: how long it is, and the most it
// may be, as the system counts.
struct too_long {
  enum class measure { characters, bytes_in_one_name, bytes_in_all };
  measure counted = measure::characters;
  std::size_t length = 0;
  std::size_t most = 0;
};

// Nothing when the system opens a name that long, given or typed alike:
// outside Windows each part of the path at most 255 bytes and the whole
// shorter than PATH_MAX; on Windows at most 259 characters, as its paths.
std::optional<too_long> too_long_to_open(std::string_view name);

}  // namespace path_rules

namespace file_names {

// Where side_letter_names_files() refuses the letters that only this
// system refuses: " on Windows" there, else nothing.
extern const char* const side_letter_refused_where;

// The checks of file_names.h, as this system reads names.
inline bool has_dump_file_form(std::string_view name) { return has_dump_file_form(name, path_rules::this_system); }
inline bool has_dump_file_form_in_any_case(std::string_view name) {
  return has_dump_file_form_in_any_case(name, path_rules::this_system);
}
inline bool is_dump_file_name(std::string_view name) { return is_dump_file_name(name, path_rules::this_system); }
inline bool has_rest_file_form(std::string_view name) { return has_rest_file_form(name, path_rules::this_system); }
inline bool has_rest_file_form_in_any_case(std::string_view name) {
  return has_rest_file_form_in_any_case(name, path_rules::this_system);
}
inline bool names_qd_image(std::string_view name) { return names_qd_image(name, path_rules::this_system); }
inline bool same_name(std::string_view a, std::string_view b) { return same_name(a, b, path_rules::this_system); }
inline bool side_letter_names_files(char letter) { return side_letter_names_files(letter, path_rules::this_system); }
inline path_parts split_path(std::string_view name) { return split_path(name, path_rules::this_system); }
inline std::size_t longest_part(std::string_view name) { return longest_part(name, path_rules::this_system); }

}  // namespace file_names
