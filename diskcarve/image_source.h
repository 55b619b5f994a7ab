// The image a split reads: read whole, and refused where the split would
// write over it. Each refusal is worded for the console.
#pragma once

#include <optional>
#include <string>

#include "front_door/files.h"
#include "front_door/files_read.h"
#include "shared/bytes.h"

namespace carve {

struct image_source {
  std::string name;  // as typed or given, as the messages show it
  std::string path;  // as the split reaches it from its folder
  std::string read_as;  // the reading of a typed name that found no file, as told
  bytes data;
  std::optional<files::file_identity> identity;
};

// Reads the image at source.path into source.data; why not, when it
// cannot be read.
std::optional<std::string> read_image(files::file_system& fs, image_source& source);

// The split never writes over the image it reads: an image that is the
// list, or a file of a dump or rest file's name, however it is reached.
// Every file of the folder that the split may write is looked at before
// the first is written, so that a refused split changes nothing.
std::optional<std::string> image_may_be_split(files::file_system& fs, const image_source& source);

// Why the split stops where the file it opened as `what` is the image.
std::string image_replaced(const image_source& source, runs::file_read what);

}  // namespace carve
