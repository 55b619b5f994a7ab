// What a merge rebuilt, as the reports after the image need it: a view of
// the new disk, each side's files with their sizes now and at the split,
// and how full each side is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/disk_model.h"

namespace weave {

struct rebuilt_file {
  std::string dump_name;  // 03.dka
  int type = 0;
  std::uint16_t load_address = 0;
  // The record's [SIZE], when it holds four hex digits.
  std::optional<std::int64_t> size_at_split;
  std::int64_t size = 0;  // the dump file's
};

struct rebuilt_side {
  char letter = 'a';
  int file_count = 0;  // the file amount block's, hidden files not in it
  std::vector<rebuilt_file> files;  // counted and hidden, in the list's order
  // Where the side's last block ends, before its rest: in a plain side
  // also the bytes of its blocks; in a QD side the CRCs are in it.
  std::int64_t blocks_end = 0;
  // What the side has left of its size in that form, its rest after its
  // blocks: how much its files may still grow by.
  // Nothing in a view of a side that was not built.
  std::optional<std::int64_t> free_bytes;
};

// "Side a: 1204 bytes free.", the line that ends the lines of a side
// whose files changed; nothing where the room is not known.
std::string free_line(const rebuilt_side& side);

struct merge_summary {
  bool qd = false;
  std::vector<rebuilt_side> sides;
};

// The summary of the disk that a merge built in that form; each file's
// [SIZE] at the split, side by side in the order of the disk's files.
merge_summary summary_of(const disk::image& built, const disk::side_form& form,
                         const std::vector<std::vector<std::optional<std::int64_t>>>& sizes_at_split);

}  // namespace weave
