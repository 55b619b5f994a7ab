// The list of a disk, as the splitter writes it: every field from the
// disk model at the place that the tables of list_layout.h give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shared/bytes.h"
#include "shared/disk_model.h"
#include "shared/list_layout.h"

namespace list {

// Where one side's records stand in the list: its side record, a file
// record for each of its files, counted and hidden, then its trailer; and
// where the next side's record begins.
struct side_places {
  std::int64_t record = 0;
  std::vector<std::int64_t> file_records;
  std::int64_t trailer = 0;
  std::int64_t end = 0;
};

struct written_list {
  bytes data;
  // Where the first side record begins, after the head.
  std::int64_t head_end = 0;
  std::vector<side_places> sides;
};

// The disk's list: the sides line with the disk's side count, the header
// line where the image has an image header (a QD image's list is that of
// the same disk as a plain image), then each side's records. Bytes that
// no text reaches (after a short tally) are left 0.
written_list list_of(const disk::image& disk);

// A field's values as a block holds them from the field's offset: bytes,
// or 16-bit little-endian words where the list gives four digits.
std::vector<std::uint32_t> field_values(std::span<const std::uint8_t> block, const field& f);

// A value of the disk that its field's digits cannot hold whole: a field
// of one hex digit keeps only the first digit of a value of 10 or more,
// and the merge writes what that digit says.
struct cut_value {
  std::size_t field = 0;            // a side_record::id, or a file_record::id for a file's
  std::optional<std::size_t> file;  // the file's index on the side, for a file's field
  std::uint32_t value = 0;          // on the disk
  std::uint32_t kept = 0;           // what the list gives back
};

// The side's values that the list cannot hold whole: its side record's
// first, then each file's in the side's order.
std::vector<cut_value> cut_values(const disk::side& side);

// The side's disk space as the trailer tallies it: the side header, then
// each file's blocks as its size field gives them in the plain form,
// whichever form the image has.
int side_tally(const disk::side& side);

}  // namespace list
