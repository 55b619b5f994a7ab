// What the programs show on the console at fixed points, as the tests expect
// it: written out here once, not taken from the programs.
#pragma once

#include <string>

namespace fixture {

inline const std::string pause_text = "Press any key to continue . . . \n";

inline const std::string carve_banner =
    "Diskcarve, version 2.\n"
    "Takes an FDS disk image apart into filelist.txt and one dump file per disk file.\n"
    "FDS image filename\n"
    " (best if filenames don't have spaces)\n";

inline const std::string weave_banner =
    "Diskweave, version 2\n"
    "Puts an FDS disk image back together from filelist.txt and the dump files.\n"
    "FDS File to write to:\n";

inline const std::string weave_success = "Program files merged successfully.\n" + pause_text;

}  // namespace fixture
