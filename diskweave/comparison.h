// What the new image changed against the image its folder was split
// from: one line for each file that changed, naming everything that did,
// and one for each side's disk information whose fields changed.
#pragma once

#include <string>

#include "diskweave/merge_summary.h"
#include "shared/disk_model.h"

namespace weave {

// The lines, side by side; `summary` is the new image's, its sizes
// compared with the original's, and `name` the original as given.
// "The new image holds the same files as NAME." when nothing changed.
std::string comparison_report(const disk::image& original, const disk::image& built, const merge_summary& summary,
                              const std::string& name);

}  // namespace weave
