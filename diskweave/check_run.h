// diskweave --check: the merge run to its end, every check, told line and
// warning included, on files kept from the disk; nothing is written.
#pragma once

#include "front_door/files.h"
#include "front_door/settings.h"
#include "platform/console.h"

namespace weave {

// 1 where the merge would stop, 3 where it would warn, else 0. The console
// shows the merge's lines, its stop, and that nothing was written; with
// settings.json, one JSON document of them and of the image the merge
// would write.
int check(files::file_system& fs, console::console& con, const program::settings& settings);

}  // namespace weave
