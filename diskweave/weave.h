// The merger: builds an FDS image from filelist.txt and the dump files,
// after taking the files that except.txt names out of other images.
#pragma once

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/files.h"

namespace weave {

// One whole run, the exceptions list and the dialogue included; returns the
// exit status. A name given on the command line is taken instead of the
// prompt's answer.
int run(files::file_system& fs, console::console& con, const std::optional<command_line::given_name>& given = std::nullopt);

// The same, compared with the image `from` names when it is given.
int run_from(files::file_system& fs, console::console& con, const std::optional<command_line::given_name>& given,
             const std::optional<std::string>& from);

}  // namespace weave
