// Where the disk's BIOS will now stop that it did not stop on the image
// the folder was split from: the tests of its boot and of a game's check
// of a side, in one table.
#pragma once

#include <string>

#include "shared/disk_model.h"

namespace weave {

// The lines for each test that the original passed and the new image
// fails, in the table's order; `name` is the original as given.
std::string bios_warnings(const disk::image& original, const disk::image& built, const std::string& name);

}  // namespace weave
