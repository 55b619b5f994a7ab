// How the programs name files, and how they tell names apart: the dump
// files' names, names that stay in the current folder, and the parts of a
// name as the system reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace file_names {

// Two upper-case hex digits of the file number, ".dk", the side letter.
std::string dump_file_name(std::uint8_t file_number, char side_letter);

// Whether a name has the form of a dump file's: two upper-case hex digits,
// ".dk" and one character (on Windows, where case does not count, in any
// letter case).
bool has_dump_file_form(std::string_view name);

// A name that stays in the current folder: no path separator, no drive
// colon, no NUL.
bool is_plain_file_name(std::string_view name);

// Whether two names of one folder name the same file: on Windows letter
// case does not count, nor do trailing dots and blanks, which it drops.
bool same_name(std::string_view a, std::string_view b);

// A name as its folder and its last part: "sub/x.fds" is in "sub/.", a
// name without a folder in ".", so that the folder can be opened as it is.
struct path_parts {
  std::string folder;
  std::string last;
};
path_parts split_path(std::string_view name);

}  // namespace file_names
