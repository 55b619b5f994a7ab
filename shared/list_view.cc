/*
 * Places each part of a list by adding layout offsets to a record's start, then tests the line
 * ends there before the place is handed out. A side record needs more: side_record() walks unknown
 * 5 group by group to its CR and stores that position, on which line(), value(), group_count() and
 * next() then depend. line_end_fault() sorts a wrong line end into its kind, and the first fault
 * found ends a read. The place returned beside a fault may be only partly filled.
 */
#include "shared/list_view.h"

#include <algorithm>

namespace list {

namespace {

const field& groups() { return side_record::layout.fields[side_record::unknown_5]; }

}  // namespace

line side_record_place::line(std::size_t field) const {
  const list::line in_record = side_record::line_of(field);
  if (field <= side_record::unknown_5) {
    // The layout's end for unknown 5 fits one group count only. A sixth group of 3 bytes moves the
    // CR on by 3, so the end is the CR that was found.
    return {start + in_record.start, field == side_record::unknown_5 ? unknown_5_cr : start + in_record.end};
  }
  return {unknown_5_cr + side_record::after_unknown_5_cr(in_record.start),
          unknown_5_cr + side_record::after_unknown_5_cr(in_record.end)};
}

std::int64_t side_record_place::value(std::size_t field) const {
  if (field <= side_record::unknown_5) return start + side_record::pos(field);
  return unknown_5_cr + side_record::after_unknown_5_cr(side_record::pos(field));
}

int side_record_place::group_count() const {
  // The division leaves no rest, as side_record() steps by whole groups until it meets the CR: 18
  // bytes in groups of 3 give 6.
  return static_cast<int>((unknown_5_cr - value(side_record::unknown_5)) / groups().value_width());
}

std::int64_t side_record_place::group(int index) const {
  return value(side_record::unknown_5) + std::int64_t{index} * groups().value_width();
}

std::int64_t list_view::line_number(std::int64_t pos) const {
  const auto end = data_.begin() + std::clamp<std::int64_t>(pos, 0, size());
  return 1 + std::count(data_.begin(), end, '\n');
}

std::optional<fault> list_view::line_end_fault(line placed) const {
  if (line_ends_at(placed.end)) return std::nullopt;
  // A line that ends before its place has lost bytes, as an editor that
  // drops the blanks at a line's end leaves it.
  for (std::int64_t pos = std::max<std::int64_t>(placed.start, 0); pos < placed.end; ++pos) {
    // This scan must come before the byte tests below, which would call a short line line_end or
    // ends_early. A line placed to end at 9 with its CR LF at 7 is 2 bytes short.
    if (line_ends_at(pos)) return fault{fault::kind::short_line, line_number(placed.start), placed.end - pos};
  }
  for (std::size_t i = 0; i < line_end.size(); ++i) {
    const std::int64_t pos = placed.end + static_cast<std::int64_t>(i);
    // Each byte is tried alone to tell a cut list from a wrong byte: where the list stops after
    // the CR, the CR matches, the LF's position is not held, and the answer is ends_early.
    if (!holds(pos)) return fault{fault::kind::ends_early};
    if (at(pos) != static_cast<std::uint8_t>(line_end[i])) return fault{fault::kind::line_end, line_number(placed.start)};
  }
  return std::nullopt;
}

next_record list_view::record_at(std::int64_t pos) const {
  const std::int64_t left = size() - pos;
  // This also catches a pos beyond the list, where left is negative, so text() below never gets a
  // negative width.
  if (left < static_cast<std::int64_t>(file_record::key.size())) return next_record::ends_early;
  if (holds_text(pos, file_record::key)) return next_record::file;
  if (holds_text(pos, side_trailer::key)) return next_record::trailer;
  if (left < static_cast<std::int64_t>(side_trailer::key.size()) && side_trailer::key.starts_with(text(pos, left))) {
    return next_record::ends_early;
  }
  return next_record::neither;
}

fault list_view::no_record_at(std::int64_t pos) const {
  if (record_at(pos) == next_record::ends_early) return {fault::kind::ends_early};
  return {fault::kind::no_record, line_number(pos)};
}

checked<head_place> list_view::head() const {
  head_place place;
  if (!holds(side_count)) return {place, fault{fault::kind::ends_early}};
  place.sides = at(side_count);
  if (place.sides == unfinished_side_count) return {place, fault{fault::kind::unfinished, 1}};
  // The list is read by position: a list converted whole shows at its first line end.
  const std::int64_t first = sides_line.end;
  // A list that ends before both bytes gets no fault here. It has no header line either, and
  // side_record() at next() then answers ends_early.
  if (holds(first, static_cast<std::int64_t>(line_end.size())) && !line_ends_at(first)) {
    // A side count of 32 is a blank, which an editor may drop.
    if (line_ends_at(first - 1)) return {place, fault{fault::kind::short_line, 1, 1}};
    return {place, fault{fault::kind::other_line_ends, 1}};
  }
  place.header = holds(header_line_start) && at(header_line_start) == header_mark;
  if (!place.header) return {place, std::nullopt};
  return {place, line_end_fault(header_line.at(header_line_start))};
}

checked<side_record_place> list_view::side_record(std::int64_t start) const {
  // The 0 holds until the CR is found, so the first loop may use only lines measured from start. A
  // fault before then leaves it 0, and fields after unknown 5 have no usable position.
  side_record_place place{start, 0};
  for (std::size_t i = side_record::maker; i < side_record::unknown_5; ++i) {
    if (auto wrong = line_end_fault(place.line(i))) return {place, wrong};
  }
  // Unknown 5's line ends at the CR that stands where a group would
  // begin; a line end inside a group is a line end out of its place.
  const std::int64_t line_start = place.line(side_record::unknown_5).start;
  for (std::int64_t at_group = place.value(side_record::unknown_5);; at_group += groups().value_width()) {
    if (!holds(at_group)) return {place, fault{fault::kind::ends_early}};
    if (at(at_group) == carriage_return) {
      place.unknown_5_cr = at_group;
      break;
    }
    for (int i = 0; i < groups().value_width(); ++i) {
      if (!holds(at_group + i)) return {place, fault{fault::kind::ends_early}};
      // In groups of 3, "ff" before the CR LF matches at i = 2 and is 1 byte short; "f" matches at
      // i = 1 and is 2 short. The test below would call that same CR a line_end, so it comes
      // second.
      if (line_ends_at(at_group + i)) {
        return {place, fault{fault::kind::short_line, line_number(line_start), groups().value_width() - i}};
      }
      if (at(at_group + i) == '\r' || at(at_group + i) == '\n') {
        return {place, fault{fault::kind::line_end, line_number(line_start)}};
      }
    }
  }
  // Unknown 5 is where this loop starts because only its CR has been seen so far; its LF is
  // checked here.
  for (std::size_t i = side_record::unknown_5; i < side_record::field_count; ++i) {
    if (auto wrong = line_end_fault(place.line(i))) return {place, wrong};
  }
  return {place, std::nullopt};
}

checked<file_record_place> list_view::file_record(std::int64_t start) const {
  const file_record_place place{start};
  return {place, line_end_fault(place.line())};
}

checked<trailer_place> list_view::trailer(std::int64_t start) const {
  const trailer_place place{start};
  if (auto wrong = line_end_fault(place.tally_line())) return {place, wrong};
  return {place, line_end_fault(place.empty_line())};
}

std::optional<std::string_view> list_view::file_number_digits(const file_record_place& place) const {
  const std::int64_t pos = place.value(file_record::file_number);
  const int width = file_record::layout.fields[file_record::file_number].digits;
  // Only the digits have to be there. The rest of the line is not looked at, so they can be read
  // even from a record whose line has a fault.
  if (!holds(pos, width)) return std::nullopt;
  return text(pos, width);
}

}  // namespace list
