// How a run of either program ends, whatever happened in it: an allocation
// that fails ends it with a message and the pause, and a console that could
// not be written makes a run that worked a failure. No exception leaves it.
// Before it, the command line says what the program does.
#pragma once

#include <functional>
#include <string_view>

#include "front_door/command_line.h"
#include "front_door/files.h"
#include "front_door/settings.h"
#include "platform/console.h"

namespace program {

using run_function = std::function<int(files::file_system&, console::console&)>;

// The run's exit status. "ERROR! Not enough memory." when memory ran out
// (the pause, then 1); 1 instead of 0 when the console failed.
int run_to_end(const run_function& run, files::file_system& fs, console::console& con);

// A program's run, given the settings of its command line.
using run_with_settings = int (*)(files::file_system&, console::console&, const settings&);

struct description {
  std::string_view name;  // "diskcarve"
  command_line::program_kind kind;
  run_with_settings run;
};

// What the command line asks for, on these files and this console, once
// the run is in the request's folder: the usage text or the version
// (status 0), the complaint about the arguments (the pause, status 2), or
// the run with the request's settings, which pauses only without
// --no-pause.
int run_as_requested(const description& program, const command_line::request& request, files::file_system& fs,
                     console::console& con);

// The whole of a program's main: the arguments read, the folder entered,
// the real files and console.
int run_on_this_system(const description& program, int argc, char** argv);

}  // namespace program
