// A check's findings as lines in the form compilers use, so that editors
// and build logs link them: "game.fds: side a, file 4 (03.dka): warning:
// what [code]", and the line that sums them up.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "check/findings.h"

namespace check {

// The finding's place: "side b", "side a, file 4 (03.dka)" (its position
// on the side from 1, and its dump file), "" for the image's own.
std::string place_of(const disk::image& model, const finding& found);

// One line, its end included; `model` gives the places (nothing for an
// image that was not read).
std::string finding_line(std::string_view image_name, const disk::image* model, const finding& found);

// Whether `image` holds the whole file the model was read from, so that
// its CRC32s can be told: not for a file too large to read whole.
bool crc32s_held(const disk::image& model, std::span<const std::uint8_t> image);

// "game.fds: 2 sides, 41 files (CRC32 9c68e376; 2cf73c04 without its
// header); 1 warning, 2 notes." `image` holds the bytes read.
std::string summary_line(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
                         std::span<const finding> found);

}  // namespace check
