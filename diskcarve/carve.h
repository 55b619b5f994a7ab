// The splitter: takes an FDS image apart into filelist.txt and one dump
// file per disk file.
#pragma once

#include <optional>
#include <string>

#include "front_door/files.h"
#include "front_door/settings.h"
#include "platform/console.h"
#include "platform/exit_status.h"

namespace carve {

// One whole run, dialogue included; returns the exit status. A name given
// on the command line (settings.name) is taken instead of the prompt's
// answer.
int run(files::file_system& fs, console::console& con, const program::settings& settings = {});

}  // namespace carve
