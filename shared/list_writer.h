// The list of a disk, as the splitter writes it: every field from the
// disk model at the place that the tables of list_layout.h give it.
#pragma once

#include <cstdint>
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

// The side's disk space as the trailer tallies it: the side header, then
// each file's blocks as its size field gives them in the plain form,
// whichever form the image has.
int side_tally(const disk::side& side);

}  // namespace list
