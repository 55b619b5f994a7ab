/*
 * Pairs the files of two sides through one stack of original indices per file number, and turns
 * those pairs into a table of original sizes, one row per new side.
 */
#include "diskweave/file_match.h"

#include <array>

namespace weave {

side_match match_files(const disk::side& original, const disk::side& built) {
  // Each number's files of the original side, in their order.
  std::array<std::vector<std::size_t>, 256> by_number;
  // Filled from the last file to the first, so that back() is the earliest one left: files 0 and 3
  // of one number are stored as 3, 0, and the first new file of that number takes 0.
  for (std::size_t i = original.files.size(); i-- > 0;) by_number[original.files[i].number()].push_back(i);
  side_match match;
  std::vector<bool> taken(original.files.size(), false);
  for (const disk::disk_file& file : built.files) {
    auto& left = by_number[file.number()];
    if (left.empty()) {
      match.original_of.emplace_back();
      continue;
    }
    match.original_of.emplace_back(left.back());
    taken[left.back()] = true;
    left.pop_back();
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!taken[i]) match.gone.push_back(i);
  }
  return match;
}

std::vector<std::vector<std::optional<std::int64_t>>> sizes_in_original(const disk::image& original,
                                                                        const disk::image& built) {
  std::vector<std::vector<std::optional<std::int64_t>>> sizes;
  for (std::size_t s = 0; s < built.sides.size(); ++s) {
    const disk::side& side = built.sides[s];
    // The row starts with an empty entry per file, so a side the original lacks still keeps its
    // place. A matched file without data gives 0 instead.
    sizes.emplace_back(side.files.size());
    if (s >= original.sides.size()) continue;
    const side_match match = match_files(original.sides[s], side);
    for (std::size_t f = 0; f < side.files.size(); ++f) {
      if (const auto o = match.original_of[f]) {
        sizes.back()[f] = static_cast<std::int64_t>(original.sides[s].files[*o].contents().size());
      }
    }
  }
  return sizes;
}

}  // namespace weave
