// Where the merged image will not load: the loaders' rules that it breaks,
// worded as the merge warns of them.
#pragma once

#include <string>

#include "diskweave/merge_summary.h"

namespace weave {

// One warning line for each rule that the image breaks: the image's rules
// first, then each side's in side order; empty when every loader takes it.
std::string load_warnings(const merge_summary& merge);

}  // namespace weave
