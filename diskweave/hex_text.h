#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/hex_digits.h"

namespace weave {

inline constexpr auto hex_digit_value = hex::digit_value;
inline constexpr auto is_hex_digit = hex::is_digit;

struct hex_value {
  std::int32_t value = 0;
  int invalid_characters = 0;  // each is reported by the caller
};

// The value of a field's hexadecimal text, digits of either case, up to the
// first NUL; any other character adds nothing and is counted. The value
// wraps at 32 bits.
hex_value hexs_to_hex(std::string_view text);

}  // namespace weave
