/*
 * Builds and recognises the names of dump and rest files, and compares and splits names, all by
 * plain byte work on strings with no file access. Differences between systems come in through
 * name_rules, which callers pass along. The form checks first trim a name to what the system would
 * store, then match it position by position, while the strict dump name check takes the name
 * untrimmed.
 */
#include "shared/file_names.h"

#include <algorithm>

#include "shared/hex_digits.h"
#include "shared/text.h"

namespace file_names {

namespace {

// Only ASCII letters change, whatever the locale; bytes from 0x80 up compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char folded(char c, const name_rules& rules) { return rules.case_counts ? c : lower(c); }

bool is_hex_digit(char c, bool any_case) { return any_case ? hex::is_digit(c) : hex::is_upper_case_digit(c); }

// The size test comes first, since the later tests index the name directly. The sixth character,
// the side letter, may be anything here.
bool dump_file_form(std::string_view name, bool any_case) {
  const auto dk = [&](std::size_t i, char c) { return name[i] == c || (any_case && lower(name[i]) == c); };
  return name.size() == 6 && is_hex_digit(name[0], any_case) && is_hex_digit(name[1], any_case) && dk(2, '.') &&
         dk(3, 'd') && dk(4, 'k');
}

constexpr std::string_view rest_stem = "REST.dk";

bool rest_file_form(std::string_view name, bool any_case) {
  if (name.size() != rest_stem.size() + 1) return false;
  for (std::size_t i = 0; i < rest_stem.size(); ++i) {
    // Both sides are lowered because the stem itself mixes cases.
    if (name[i] != rest_stem[i] && !(any_case && lower(name[i]) == lower(rest_stem[i]))) return false;
  }
  return true;
}

// The name as the system stores it: without trailing dots and blanks
// where the rules drop them.
std::string_view as_stored(std::string_view name, const name_rules& rules) {
  if (!rules.drops_trailing_dots_and_blanks) return name;
  // A name of nothing but dots and blanks becomes empty. Where trimming applies, "00.dk." shrinks
  // to five characters and so loses the dump file form.
  const auto end = name.find_last_not_of(". ");
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

}  // namespace

std::string dump_file_name(std::uint8_t file_number, char side_letter) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string name;
  // High half first: 0x1F gives "1F".
  name += digits[file_number >> 4];
  name += digits[file_number & 0x0F];
  name += ".dk";
  name += side_letter;
  return name;
}

bool has_dump_file_form(std::string_view name, const name_rules& rules) {
  return dump_file_form(as_stored(name, rules), !rules.case_counts);
}

bool has_dump_file_form_in_any_case(std::string_view name, const name_rules& rules) {
  return dump_file_form(as_stored(name, rules), true);
}

bool is_dump_file_name(std::string_view name, const name_rules& rules) {
  if (!dump_file_form(name, false)) return false;
  const char letter = name[5];
  // Compared as unsigned, so that bytes from 0x80 up count as past "a" even where char is signed.
  return static_cast<unsigned char>(letter) >= 'a' && side_letter_names_files(letter, rules);
}

std::string letter_text(char letter) {
  if (letter_shows_as_text(letter)) return std::string(1, letter);
  return text::format("0x%02x", static_cast<unsigned char>(letter));
}

std::string shown_name(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    shown += letter_shows_as_text(c) ? std::string(1, c) : text::format("\\x%02x", static_cast<unsigned char>(c));
  }
  return shown;
}

std::string rest_file_name(char side_letter) { return std::string(rest_stem) + side_letter; }

bool has_rest_file_form(std::string_view name, const name_rules& rules) {
  return rest_file_form(as_stored(name, rules), !rules.case_counts);
}

bool has_rest_file_form_in_any_case(std::string_view name, const name_rules& rules) {
  return rest_file_form(as_stored(name, rules), true);
}

bool names_qd_image(std::string_view name, const name_rules& rules) {
  constexpr std::string_view qd = ".qd";
  name = as_stored(name, rules);
  return name.size() >= qd.size() &&
         std::equal(qd.begin(), qd.end(), name.end() - static_cast<std::ptrdiff_t>(qd.size()),
                    [](char a, char b) { return a == lower(b); });
}

bool is_plain_file_name(std::string_view name) {
  // The explicit length 4 keeps the NUL in the set; without it the literal would end there.
  return !name.empty() && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool same_name(std::string_view a, std::string_view b, const name_rules& rules) {
  a = as_stored(a, rules);
  b = as_stored(b, rules);
  const auto same = [&](char x, char y) { return folded(x, rules) == folded(y, rules); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

bool side_letter_names_files(char letter, const name_rules& rules) {
  if (rules.every_plain_letter_names_sides) return is_plain_file_name(std::string_view(&letter, 1));
  // In ASCII "{" directly follows "z", so one range covers both; "|" stays out.
  return (letter >= 'a' && letter <= '{') || letter == '}' || letter == '~';
}

path_parts split_path(std::string_view name, const name_rules& rules) {
  const auto at = name.find_last_of(rules.separators);
  if (at == std::string_view::npos) return {".", std::string(name)};
  // The separator stays in the folder, so "/x" gives "/." and not the current folder.
  return {std::string(name.substr(0, at + 1)) + ".", std::string(name.substr(at + 1))};
}

std::size_t longest_part(std::string_view name, const name_rules& rules) {
  std::size_t longest = 0;
  while (true) {
    const auto at = name.find_first_of(rules.separators);
    // With no separator left, at is npos and the minimum picks the remaining size: "ab/cde"
    // measures 2, then 3.
    longest = std::max(longest, std::min(at, name.size()));
    if (at == std::string_view::npos) return longest;
    name.remove_prefix(at + 1);
  }
}

}  // namespace file_names
