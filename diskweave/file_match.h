// The files of a new side matched with those of the same side of the
// image it was split from: by file number, the first file of a number
// with the first of that number, the second with the second.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "shared/disk_model.h"

namespace weave {

struct side_match {
  // For each file of the new side, its file in the original side.
  std::vector<std::optional<std::size_t>> original_of;
  // The original side's files that no new file matches, in their order.
  std::vector<std::size_t> gone;
};

side_match match_files(const disk::side& original, const disk::side& built);

// Each new file's size in the original, side by side; nothing for a file
// or a side that the original does not hold.
std::vector<std::vector<std::optional<std::int64_t>>> sizes_in_original(const disk::image& original,
                                                                        const disk::image& built);

}  // namespace weave
