// The splitter: takes an FDS image apart into filelist.txt and one dump
// file per disk file.
#pragma once

#include <optional>
#include <string>

#include "front_door/command_line.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "front_door/files.h"

namespace carve {

// One whole run, dialogue included; returns the exit status. A name given
// on the command line is taken instead of the prompt's answer.
int run(files::file_system& fs, console::console& con, const std::optional<command_line::given_name>& given = std::nullopt);

}  // namespace carve
