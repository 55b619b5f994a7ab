// How the programs name files, and how they tell names apart: the dump
// files' names, names that stay in the current folder, and the parts of a
// name, as the rules of a system read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace file_names {

// The exceptions list that the merger carries out first.
inline constexpr const char* exceptions_file_name = "except.txt";

// Two upper-case hex digits of the file number, ".dk", the side letter.
std::string dump_file_name(std::uint8_t file_number, char side_letter);

// Whether a side's letter shows in a line as itself: a printable ASCII
// character other than the blank.
constexpr bool letter_shows_as_text(char letter) {
  const auto b = static_cast<unsigned char>(letter);
  return b > 0x20 && b < 0x7f;
}
// A side's letter as lines show it: itself where it shows as text, else
// its byte's value ("0x82"), as the JSON gives it as a number.
std::string letter_text(char letter);
// A dump or rest file's name as lines show it: its letter, where that does
// not show as text, as "\x82", so that every line is UTF-8.
std::string shown_name(std::string_view name);

// How a system reads the names of its files, where systems differ. Each
// platform gives its own (platform/path_rules.h); the checks below that
// depend on it take it.
struct name_rules {
  // Whether letter case tells two names apart.
  bool case_counts;
  // Whether a name is stored without its trailing dots and blanks.
  bool drops_trailing_dots_and_blanks;
  // The characters that end the folder part of a name.
  std::string_view separators;
  // Whether each letter that a plain file name takes can name a side's
  // files apart from every other side's; else only "a" to "z", "{", "}"
  // and "~" can.
  bool every_plain_letter_names_sides;
};

// Whether a name has the form of a dump file's: two upper-case hex digits,
// ".dk" and one character (in any letter case where case does not count).
bool has_dump_file_form(std::string_view name, const name_rules& rules);
// The same in any letter case, as a file system that ignores case reads it.
bool has_dump_file_form_in_any_case(std::string_view name, const name_rules& rules);

// Whether a name is one that the merger reads as a dump file: two
// upper-case hex digits, ".dk", and the letter of a side from "a" on
// (the first 159 sides) that can name dump files.
bool is_dump_file_name(std::string_view name, const name_rules& rules);

// The rest of a side, what it holds after its files: "REST.dk" and the
// side letter.
std::string rest_file_name(char side_letter);

// Whether a name has the form of a rest file's: "REST.dk" and one
// character (in any letter case where case does not count).
bool has_rest_file_form(std::string_view name, const name_rules& rules);
// The same in any letter case.
bool has_rest_file_form_in_any_case(std::string_view name, const name_rules& rules);

// Whether an image of this name is written in the QD form: the name ends in
// ".qd", in any letter case.
bool names_qd_image(std::string_view name, const name_rules& rules);

// A name that stays in the current folder: no path separator, no drive
// colon, no NUL.
bool is_plain_file_name(std::string_view name);

// Whether two names of one folder name the same file: letter case counts
// where the rules say so, and trailing dots and blanks do not where they
// are dropped.
bool same_name(std::string_view a, std::string_view b, const name_rules& rules);

// Whether the dump files of a side with this letter can be named apart from
// every other side's: a letter that is_plain_file_name() takes (not the
// NUL, "/", and "\" and ":" either, so that a folder of dump files stays
// usable on Windows), and under rules that refuse the others, only "a" to
// "z", "{", "}" and "~".
bool side_letter_names_files(char letter, const name_rules& rules);

// A name as its folder and its last part: "sub/x.fds" is in "sub/.", a
// name without a folder in ".", so that the folder can be opened as it is.
struct path_parts {
  std::string folder;
  std::string last;
};
path_parts split_path(std::string_view name, const name_rules& rules);

// The most bytes that file systems take in one part of a name.
inline constexpr std::size_t longest_name_part = 255;
// The bytes of the name's longest part, between its folders' separators.
std::size_t longest_part(std::string_view name, const name_rules& rules);

}  // namespace file_names
