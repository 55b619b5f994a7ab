// diskcarve --check: each image read and judged, no file written; its
// findings as lines, or the images as one JSON document.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "front_door/files.h"

namespace carve {

// The worst status of the images': 1 where one holds an error or cannot
// be read, 3 where one holds a warning, else 0.
int check(files::file_system& fs, console::console& con, const std::vector<std::string>& images, bool json);

}  // namespace carve
