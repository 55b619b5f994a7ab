// The merger: builds an FDS image from filelist.txt and the dump files,
// after taking the files that except.txt names out of other images.
#pragma once

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/files.h"

namespace weave {

// One whole run, the exceptions list and the dialogue included; returns the
// exit status.
int run(files::file_system& fs, console::console& con);

}  // namespace weave
