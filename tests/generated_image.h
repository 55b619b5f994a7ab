// Images made from arbitrary bytes, as real disks are shaped: any number of
// sides, files of any size, counts smaller than, equal to or larger than
// the files a side holds (0 among them: its files are then the side's rest),
// hidden files numbered in or out of turn, data after the files (some
// beginning with a file header block's code whose file would run past the
// side's end, so that it is no hidden file). Every such image must split
// and merge back byte for byte, in either form.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tests/image_builder.h"

namespace fixture {

struct generated_image {
  std::vector<side> sides;
  bool image_header = false;
};

generated_image generate_image(std::span<const std::uint8_t> seed);

}  // namespace fixture
