// The splitter: takes an FDS image apart into filelist.txt and one dump
// file per disk file.
#pragma once

#include "shared/console.h"
#include "shared/files.h"

namespace carve {

inline constexpr int status_ok = 0;
inline constexpr int status_failed = 1;

// One whole run, dialogue included; returns the exit status.
int run(files::file_system& fs, console::console& con);

}  // namespace carve
