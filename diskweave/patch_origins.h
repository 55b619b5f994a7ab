// Where each stretch of the new image came from in the image it was split
// from, from the two disks: each side's blocks, each file's header and
// data matched by side and file number, and what follows the files. Each
// block is taken with its CRC in a QD image, so that the form of either
// image is only layout.
#pragma once

#include <vector>

#include "diskweave/bps_writer.h"
#include "shared/disk_model.h"

namespace weave {

// The new image is `built` encoded in `form`; `original` as it was decoded.
std::vector<bps::origin> patch_origins(const disk::image& original, const disk::image& built, disk::image_form form);

}  // namespace weave
