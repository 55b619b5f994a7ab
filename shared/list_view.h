// Read access to a file list as the merger walks it: whether it holds a
// position, a field's text, its head, where each record's lines and
// values stand, whether each line ends in CR LF where the layout puts it,
// and what is wrong where it does not, with the line number that an
// editor shows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "shared/bytes.h"
#include "shared/list_layout.h"

namespace list {

// What is wrong at a place where the merger reads the list.
struct fault {
  enum class kind {
    ends_early,  // the list ends before what the merger reads there
    line_end,    // a line does not end in CR LF where it should
    short_line,  // its CR LF stands bytes_short bytes before its place
    no_record,   // neither a file record nor the side's trailer
    unfinished,  // the side count is 0: the split that wrote it was stopped
    other_line_ends,  // the first line ends otherwise than in CR LF: the list converted
  };
  kind what;
  std::int64_t line = 0;  // the line it is on, from 1, but for ends_early
  std::int64_t bytes_short = 0;
};

// What stands where a side's next record may begin.
enum class next_record { file, trailer, neither, ends_early };

// The list's head: the sides line, then the header line where the image
// had an image header.
struct head_place {
  int sides = 0;
  bool header = false;

  // Where the first side record begins.
  std::int64_t next() const { return header_line_start + (header ? header_line_length : 0); }
};

// A side record placed in the list. Its lines up to unknown 5 stand at
// their places from the record's start; unknown 5's groups run up to the
// CR that stands where a group would begin, and every line after it stands
// at its distance from that CR, so that a line with more or fewer groups
// still reads right.
struct side_record_place {
  std::int64_t start;
  std::int64_t unknown_5_cr;

  list::line line(std::size_t field) const;
  // Where the field's first value stands.
  std::int64_t value(std::size_t field) const;
  // Unknown 5's groups, and where each stands.
  int group_count() const;
  std::int64_t group(int index) const;
  // Where the record after it begins.
  std::int64_t next() const { return line(side_record::file_count).end + static_cast<std::int64_t>(line_end.size()); }
};

struct file_record_place {
  std::int64_t start;

  list::line line() const { return file_record::record_line.at(start); }
  std::int64_t value(std::size_t field) const { return start + file_record::pos(field); }
  std::int64_t next() const { return start + file_record::length; }
};

struct trailer_place {
  std::int64_t start;

  line tally_line() const { return side_trailer::tally_line.at(start); }
  line empty_line() const { return side_trailer::empty_line.at(start); }
  std::int64_t next() const { return start + side_trailer::length; }
};

// A record's place once its lines have been checked, or what is wrong.
template <typename place>
struct checked {
  place at;
  std::optional<fault> wrong;
};

class list_view {
 public:
  explicit list_view(std::span<const std::uint8_t> data) : data_(data) {}

  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
  // Whether the list holds width bytes from pos.
  bool holds(std::int64_t pos, std::int64_t width = 1) const { return pos >= 0 && width >= 0 && pos + width <= size(); }
  // The byte at pos; the caller has checked that the list holds it.
  std::uint8_t at(std::int64_t pos) const { return data_[static_cast<std::size_t>(pos)]; }
  // width characters from pos; the caller has checked that the list holds them.
  std::string_view text(std::int64_t pos, std::int64_t width) const {
    return as_text(data_, static_cast<std::size_t>(pos), static_cast<std::size_t>(width));
  }
  // Whether the list holds `key` at pos.
  bool holds_text(std::int64_t pos, std::string_view key) const {
    return holds(pos, static_cast<std::int64_t>(key.size())) && text(pos, static_cast<std::int64_t>(key.size())) == key;
  }
  // Whether CR LF stands at pos.
  bool line_ends_at(std::int64_t pos) const { return holds_text(pos, line_end); }
  // The number that an editor shows for the line in which pos stands,
  // from 1: one more than the line ends (CR LF or a lone LF) before it.
  std::int64_t line_number(std::int64_t pos) const;

  // Nothing when the line ends in CR LF where it should.
  std::optional<fault> line_end_fault(line placed) const;
  next_record record_at(std::int64_t pos) const;
  // The fault of a place where a record should begin and none does.
  fault no_record_at(std::int64_t pos) const;

  // The head, its line ends checked.
  checked<head_place> head() const;
  // The records that begin at `start`, each line of them checked.
  checked<side_record_place> side_record(std::int64_t start) const;
  checked<file_record_place> file_record(std::int64_t start) const;
  checked<trailer_place> trailer(std::int64_t start) const;
  // The record's file number digits; nothing where the list ends before them.
  std::optional<std::string_view> file_number_digits(const file_record_place& place) const;

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace list
