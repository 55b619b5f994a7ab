// What the split can tell of a disk before it writes a file: why it
// refuses to split it, worded for the console.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "shared/disk_model.h"

namespace carve {

// An image of more sides than a list holds, told before its sides are
// read; nothing when it fits.
std::optional<std::string> too_many_sides(std::span<const std::uint8_t> image, bool has_header,
                                          const std::string& image_name);

// Why the decoded disk cannot be split into a list and dump files (it
// holds no side, a side's letter names no dump file, two files of a side
// have one number): nothing when it can.
std::optional<std::string> disk_refused(const disk::image& model, const std::string& image_name);

}  // namespace carve
