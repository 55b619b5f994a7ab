// The merger: builds an FDS image from filelist.txt and the dump files,
// after taking the files that except.txt names out of other images.
#pragma once

#include <optional>
#include <string>

#include "diskweave/messages.h"
#include "front_door/files.h"
#include "front_door/settings.h"
#include "platform/console.h"
#include "platform/exit_status.h"

namespace weave {

// One whole run, the exceptions list and the dialogue included; returns the
// exit status. A name given on the command line (settings.name) is taken
// instead of the prompt's answer; with settings.from, the new image is
// compared with that image, and a patch from it written beside it.
// With settings.check, the merge is checked instead (see check_run.h).
int run(files::file_system& fs, console::console& con, const program::settings& settings = {});

// Where a merge run to its end for a check ends: the stop, or whether the
// lines after the image warned; and the image's name.
struct merge_end {
  std::optional<stop> stopped;
  bool warned = false;
  std::string output;
};

// The merge's whole run, every line told, on files that the caller keeps
// from the disk; no name is asked at the prompt, and no pause waits.
merge_end merge_to_check(files::file_system& fs, console::console& con, const program::settings& settings);

}  // namespace weave
