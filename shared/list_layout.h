// filelist.txt: a fixed-position record file. The splitter writes every
// field at the position given here and the merger reads it from there,
// never by its key, so this layout is the contract between the two. Each
// record is a table of its fields; every position is derived from the
// tables and pinned below to the numbers of the list format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/disk_layout.h"

namespace list {

inline constexpr std::string_view file_name = "filelist.txt";
inline constexpr std::string_view line_end = "\r\n";
inline constexpr char carriage_return = '\r';

// A line: where its text starts and where its CR LF stands, from a
// record's start or in the list. Text that would reach the CR is cut there.
struct line {
  std::int64_t start;
  std::int64_t end;

  // The line of a record that begins at record_start, placed in the list.
  constexpr line at(std::int64_t record_start) const { return {record_start + start, record_start + end}; }
};

// A field: its key, then each of its values as hex digits (or as the raw
// byte), then what ends it: the line end, or the blank before the next
// field of the line.
struct field {
  std::string_view key;
  int disk_offset;         // of its first byte: in the side, or in the file header block
  int values = 1;          // the bytes it carries (16-bit words, for 4 digits)
  int digits = 2;          // per value; 0: the value stands as its raw byte
  bool spaced = false;     // a blank after each value
  bool raw_copy = false;   // the value once more, as its raw byte
  std::string_view end = line_end;

  constexpr int value_width() const { return (digits == 0 ? 1 : digits) + (spaced ? 1 : 0); }
  // Where its value numbered i stands, from its first.
  constexpr int value_offset(int i) const { return i * value_width(); }
  constexpr int text_width() const {
    return static_cast<int>(key.size()) + values * value_width() + (raw_copy ? 1 : 0);
  }
  constexpr int length() const { return text_width() + static_cast<int>(end.size()); }
  // The bytes it takes on the disk.
  constexpr int disk_width() const { return values * (digits == 4 ? 2 : 1); }
};

// Positions in a record of fields, from the record's start.
template <std::size_t n>
struct record {
  std::array<field, n> fields;

  constexpr int start(std::size_t i) const {
    int at = 0;
    for (std::size_t j = 0; j < i; ++j) at += fields[j].length();
    return at;
  }
  // Where the field's first value stands, after its key.
  constexpr int pos(std::size_t i) const { return start(i) + static_cast<int>(fields[i].key.size()); }
  // Where the field's text ends: its CR, or the blank after it.
  constexpr int text_end(std::size_t i) const { return start(i) + fields[i].text_width(); }
  constexpr int length() const { return start(n); }
  // Whether each field stands on the disk at or after the end of the one
  // before it: the merger appends the fields in the table's order and
  // never looks at their offsets, so the table must follow the disk.
  constexpr bool in_disk_order() const {
    for (std::size_t i = 1; i < n; ++i) {
      if (fields[i].disk_offset < fields[i - 1].disk_offset + fields[i - 1].disk_width()) return false;
    }
    return true;
  }
};

// Sides line. While a split runs, its side count holds 0 (no whole split
// has no side); the count goes over it when the split is done.
inline constexpr std::string_view sides_key = "[SIDES]";
inline constexpr std::uint8_t unfinished_side_count = 0;
inline constexpr line sides_line{0, 8};
inline constexpr int side_count = 7;
inline constexpr int sides_line_length = 10;

// Header line, present when the image had an image header.
inline constexpr std::string_view header_key = "HEADER";
inline constexpr int header_line_start = 10;
inline constexpr line header_line{0, 6};
inline constexpr char header_mark = 'H';
inline constexpr int header_line_length = 8;

// Side record: the disk info block's fields and the file count, a line
// each, in the order of the side.
namespace side_record {
enum id : std::size_t {
  maker,
  disk_name,
  version,
  side_number,
  disk_number,
  error_9,
  error_10,
  boot_file,
  unknown_5,
  release,
  created,
  unknown_19,
  file_count,
  field_count
};

inline constexpr record<field_count> layout{{{
    {.key = "[MAKER]", .disk_offset = disk::maker},
    {.key = "", .disk_offset = disk::disk_name, .values = disk::disk_name_length, .digits = 0},
    {.key = "[VERSION]", .disk_offset = disk::version, .raw_copy = true},
    {.key = "[SIDE]", .disk_offset = disk::side_number, .digits = 1},
    {.key = "[DISK]", .disk_offset = disk::disk_number, .digits = 1},
    {.key = "[ERROR 9]", .disk_offset = disk::error_9, .raw_copy = true},
    {.key = "[ERROR 10]", .disk_offset = disk::error_10, .raw_copy = true},
    {.key = "[BOOT]", .disk_offset = disk::boot_file},
    {.key = "[????]", .disk_offset = disk::unknown_5, .values = disk::unknown_5_length, .spaced = true},
    {.key = "[RELEASE]", .disk_offset = disk::release, .values = disk::release_length},
    {.key = "[CREATED]", .disk_offset = disk::created, .values = disk::created_length},
    {.key = "[????]", .disk_offset = disk::unknown_19, .values = disk::unknown_19_length},
    {.key = "[FILES]", .disk_offset = disk::file_count},
}}};

inline constexpr int length = layout.length();
constexpr line line_of(std::size_t i) { return {layout.start(i), layout.text_end(i)}; }
constexpr int pos(std::size_t i) { return layout.pos(i); }

// The merger takes unknown 5's groups up to the line's CR, and everything
// after that line at its distance from that CR, so that a line with more
// or fewer groups still reads right.
constexpr int after_unknown_5_cr(int pos_in_record) { return pos_in_record - layout.text_end(unknown_5); }

static_assert(length == 202);
static_assert(layout.in_disk_order());
static_assert(pos(maker) == 7 && pos(disk_name) == 11 && pos(version) == 26 && pos(side_number) == 37 &&
              pos(disk_number) == 46 && pos(error_9) == 58 && pos(error_10) == 73 && pos(boot_file) == 84 &&
              pos(unknown_5) == 94 && layout.text_end(unknown_5) == 109 && pos(release) == 120 &&
              pos(created) == 137 && pos(unknown_19) == 151 && pos(file_count) == 198 &&
              layout.text_end(file_count) == 200);
}  // namespace side_record

// File record: one line, the file header block's fields in its order.
namespace file_record {
enum id : std::size_t { file_number, file_id, file_name, ram_address, size, type, field_count };

inline constexpr record<field_count> layout{{{
    {.key = "[FILE]", .disk_offset = disk::file_number, .end = " "},
    {.key = "[ID]", .disk_offset = disk::file_id, .end = " "},
    {.key = "", .disk_offset = disk::file_name, .values = disk::file_name_length, .digits = 0, .end = " "},
    {.key = "[RAM]", .disk_offset = disk::ram_address, .digits = 4, .end = " "},
    {.key = "[SIZE]", .disk_offset = disk::file_size, .digits = 4, .end = " "},
    {.key = "[TYPE]", .disk_offset = disk::file_type, .digits = 1},
}}};

// The key that begins every file record.
inline constexpr std::string_view key = layout.fields[file_number].key;
inline constexpr int length = layout.length();
inline constexpr line record_line{0, layout.text_end(type)};
constexpr int pos(std::size_t i) { return layout.pos(i); }

static_assert(length == 55 && record_line.end == 53);
static_assert(layout.in_disk_order());
static_assert(pos(file_number) == 6 && pos(file_id) == 13 && pos(file_name) == 16 && pos(ram_address) == 30 &&
              pos(size) == 41 && pos(type) == 52);
}  // namespace file_record

// Side trailer: the tally line, then an empty line.
namespace side_trailer {
enum id : std::size_t { tally, empty, field_count };

// The tally as text after the key: a blank, the tally in hex, a blank, and
// in decimal in parentheses, as " ffdc (65500)" at most.
inline constexpr int tally_width = 13;

// Not on the disk: the offsets say nothing.
inline constexpr record<field_count> layout{{{
    {.key = "[DISK SPACE USED]", .disk_offset = 0, .values = tally_width, .digits = 0},
    {.key = "", .disk_offset = 0, .values = 0},
}}};

// The text that begins the tally line.
inline constexpr std::string_view key = layout.fields[tally].key;
inline constexpr int length = layout.length();
inline constexpr line tally_line{layout.start(tally), layout.text_end(tally)};
inline constexpr line empty_line{layout.start(empty), layout.text_end(empty)};

static_assert(length == 34 && tally_line.start == 0 && tally_line.end == 30 && empty_line.start == 32 &&
              empty_line.end == 32);
}  // namespace side_trailer

}  // namespace list
