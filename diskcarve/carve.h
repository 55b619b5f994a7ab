// The splitter: takes an FDS image apart into filelist.txt and one dump
// file per disk file.
#pragma once

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/files.h"

namespace carve {

// One whole run, dialogue included; returns the exit status.
int run(files::file_system& fs, console::console& con);

}  // namespace carve
