// How the programs name files, and how they tell names apart: the dump
// files' names, names that stay in the current folder, and the parts of a
// name as the system reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace file_names {

// The exceptions list that the merger carries out first.
inline constexpr const char* exceptions_file_name = "except.txt";

// Two upper-case hex digits of the file number, ".dk", the side letter.
std::string dump_file_name(std::uint8_t file_number, char side_letter);

// Whether a name has the form of a dump file's: two upper-case hex digits,
// ".dk" and one character (on Windows, where case does not count, in any
// letter case).
bool has_dump_file_form(std::string_view name);
// The same in any letter case, as a file system that ignores case reads it.
bool has_dump_file_form_in_any_case(std::string_view name);

// Whether a name is one that the merger reads as a dump file: two
// upper-case hex digits, ".dk", and the letter of a side from "a" on
// (the first 159 sides) that can name dump files.
bool is_dump_file_name(std::string_view name);

// The rest of a side, what it holds after its files: "REST.dk" and the
// side letter.
std::string rest_file_name(char side_letter);

// Whether a name has the form of a rest file's: "REST.dk" and one
// character (on Windows in any letter case).
bool has_rest_file_form(std::string_view name);
// The same in any letter case.
bool has_rest_file_form_in_any_case(std::string_view name);

// Whether an image of this name is written in the QD form: the name ends in
// ".qd", in any letter case.
bool names_qd_image(std::string_view name);

// A name that stays in the current folder: no path separator, no drive
// colon, no NUL.
bool is_plain_file_name(std::string_view name);

// Whether two names of one folder name the same file: on Windows letter
// case does not count, nor do trailing dots and blanks, which it drops.
bool same_name(std::string_view a, std::string_view b);

// Whether the dump files of a side with this letter can be named apart from
// every other side's. On Windows only "a" to "z", "{", "}" and "~" can:
// it refuses | and control codes, drops trailing dots and blanks, and takes
// other letters for those of another side (upper case for lower, bytes
// from 0x80 up through its code pages). Elsewhere any letter can, but for
// those that is_plain_file_name() refuses: the NUL and "/", and "\" and
// ":" too, so that a folder of dump files stays usable on Windows.
bool side_letter_names_files(char letter);
// Where side_letter_names_files() refuses the letters that only one
// platform refuses: " on Windows" there, else nothing.
#ifdef _WIN32
inline constexpr const char* side_letter_refused_where = " on Windows";
#else
inline constexpr const char* side_letter_refused_where = "";
#endif

// A name as its folder and its last part: "sub/x.fds" is in "sub/.", a
// name without a folder in ".", so that the folder can be opened as it is.
struct path_parts {
  std::string folder;
  std::string last;
};
path_parts split_path(std::string_view name);

// The most bytes that file systems take in one part of a name.
inline constexpr std::size_t longest_name_part = 255;
// The bytes of the name's longest part, between its folders' separators.
std::size_t longest_part(std::string_view name);

}  // namespace file_names
