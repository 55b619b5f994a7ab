#pragma once

#include <cstdint>
#include <string_view>

#include "shared/console.h"

namespace weave {

// The value of a field's hexadecimal text, digits of either case, up to the
// first NUL. Each other character is reported on the console with a pause
// and adds nothing; the value wraps at 32 bits.
std::int32_t hexs_to_hex(std::string_view text, console::console& con);

}  // namespace weave
