// The exceptions list, except.txt: before the merge, chosen files are taken
// out of other images into dump files, so the new image carries them.
#pragma once

#include <optional>

#include "diskweave/messages.h"
#include "platform/console.h"
#include "shared/file_names.h"
#include "front_door/files.h"

namespace weave {

inline constexpr const char* exceptions_file_name = file_names::exceptions_file_name;

// Carries out every entry of except.txt, if there is one, telling each
// entry's dump file and side. The stop when an entry failed: its dump
// file is left as it was.
std::optional<stop> carry_out_exceptions(files::file_system& fs, console::console& con);

}  // namespace weave
