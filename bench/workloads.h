// The benchmark's workloads, as images made by the image builder.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/image_builder.h"

namespace bench {

// 2 sides, about 20 files each, of 0 to 8 KB.
std::vector<fixture::side> typical_disk(std::uint32_t seed);

// 150 sides of about 60 files each, every side filled close to its end: a
// plain side's 65500 bytes, or a QD side's 65536 with the blocks' CRCs.
std::vector<fixture::side> large_set(std::uint32_t seed, const disk::side_form& form = disk::fds_form);

// The large set with one file of every side, the one nearest the side's
// middle, grown by 8 bytes at its end: every later file of the side moves.
std::vector<fixture::side> large_set_grown(std::uint32_t seed);

// 2 sides, the second cut short before its file count: the whole image.
bytes cut_short_image(std::uint32_t seed);

// Files of the given sizes, numbered from 0, added to a side.
fixture::side side_of(const std::vector<std::size_t>& sizes, std::uint32_t seed);

}  // namespace bench
