// Where the new image's bytes stood in the image it was split from, from
// the two disks: each side's blocks, each file matched by side and file
// number, its rest and its zero fill.
#pragma once

#include <vector>

#include "diskweave/bps_writer.h"
#include "shared/disk_model.h"

namespace weave {

// The new image is `built` encoded in `form`; `original` as it was decoded.
std::vector<bps::origin> patch_origins(const disk::image& original, const disk::image& built, disk::image_form form);

}  // namespace weave
