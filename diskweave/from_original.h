// A merge against the image its folder was split from: that image read
// and checked before the walk, and after the new image is written, the
// report of what changed, the BIOS's warnings and the patch.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "diskweave/bps_writer.h"
#include "diskweave/merge_summary.h"
#include "diskweave/messages.h"
#include "front_door/files.h"
#include "front_door/files_read.h"
#include "front_door/settings.h"
#include "shared/disk_model.h"

namespace weave {

struct original_image {
  std::string name;  // as given, as the lines name it
  std::string path;  // as the run reaches it
  bytes data;
  disk::image model;
  files::file_identity identity;
};

// The image, read whole and decoded: a stop when it is missing, a folder,
// cannot be read, is larger than any image or holds no disk.
std::optional<stop> read_original(files::file_system& fs, const program::given_name& given, original_image& original);

// The patch's name beside the image's: ".bps" in place of its extension.
std::string patch_name(const std::string& image_name);

// Why the new image `output` may not be written: it, or its patch, is
// the original under one of its names.
std::optional<stop> replaces_original(files::file_system& fs, const original_image& original, const std::string& output);

// The lines after the new image is written: what changed, then where the
// BIOS now stops on `image`, the bytes written from `built`. `summary`
// compares the sizes with the original's.
std::string report_against(const original_image& original, const disk::image& built,
                           std::span<const std::uint8_t> image, const merge_summary& summary);

// The patch from the original to `image`, the new image of `built`.
bps::patch patch_to(const original_image& original, const disk::image& built, disk::image_form form,
                    std::span<const std::uint8_t> image);

// The line that tells the patch `name` written beside `output`; `replaced`
// where it took the place of a patch that was not the older image's. A
// check's line says what would be written.
std::string patch_line(const original_image& original, const bps::patch& patch, const std::string& name,
                       std::span<const std::uint8_t> image, disk::image_form form, const std::string& output,
                       bool replaced, bool checking);

}  // namespace weave
