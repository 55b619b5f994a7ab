// What a run is given from the command line. An option is a field here:
// the grammar (command_line.cc) fills it, and the run it changes reads it.
#pragma once

#include <optional>
#include <string>

namespace program {

// A name given on the command line: as the user wrote it, which the
// messages show, and as the run reaches it from the folder it works in.
struct given_name {
  std::string shown;
  std::string in_folder;
};

struct settings {
  // The name that the run takes instead of reading it at the prompt;
  // nothing when the prompt asks for it.
  std::optional<given_name> name;
  // --no-pause: no pause waits or shows its line.
  bool no_pause = false;
  // --from ORIGINAL, for the merger: the image the folder was split from,
  // which the new image is compared with and its patch starts from.
  std::optional<given_name> from;
};

}  // namespace program
