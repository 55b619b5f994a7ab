// Where the merged image will not load: the rules of the emulators and of
// FDSKey that an image can break, in one table.
#pragma once

#include <string>

#include "diskweave/merge_summary.h"

namespace weave {

// One warning line for each rule that the image breaks: the image's rules
// first, then each side's in side order; empty when every loader takes it.
std::string load_warnings(const merge_summary& merge);

}  // namespace weave
