// How a run of either program ends, whatever happened in it: an allocation
// that fails ends it with a message and the pause, and a console that could
// not be written makes a run that worked a failure. No exception leaves it.
#pragma once

#include "platform/console.h"
#include "platform/files.h"

namespace program {

using run_function = int (*)(files::file_system&, console::console&);

// The run's exit status. "ERROR! Not enough memory." when memory ran out
// (the pause, then 1); 1 instead of 0 when the console failed.
int run_to_end(run_function run, files::file_system& fs, console::console& con);

// The run on the real files and console: the whole of a program's main.
int run_on_this_system(run_function run);

}  // namespace program
