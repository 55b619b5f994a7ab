#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/console.h"

namespace weave {

// The value of one hexadecimal digit of either case, or nothing.
std::optional<int> hex_digit_value(char c);
inline bool is_hex_digit(char c) { return hex_digit_value(c).has_value(); }

// The value of a field's hexadecimal text, digits of either case, up to the
// first NUL. Each other character is reported on the console with a pause
// and adds nothing; the value wraps at 32 bits.
std::int32_t hexs_to_hex(std::string_view text, console::console& con);

}  // namespace weave
