// The merger: builds an FDS image from filelist.txt and the dump files,
// after taking the files that except.txt names out of other images.
#pragma once

#include <optional>
#include <string>

#include "front_door/files.h"
#include "front_door/settings.h"
#include "platform/console.h"
#include "platform/exit_status.h"

namespace weave {

// One whole run, the exceptions list and the dialogue included; returns the
// exit status. A name given on the command line (settings.name) is taken
// instead of the prompt's answer; with settings.from, the new image is
// compared with that image, and a patch from it written beside it.
int run(files::file_system& fs, console::console& con, const program::settings& settings = {});

}  // namespace weave
