#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace weave {

// The value of one hexadecimal digit of either case, or nothing.
std::optional<int> hex_digit_value(char c);
inline bool is_hex_digit(char c) { return hex_digit_value(c).has_value(); }

struct hex_value {
  std::int32_t value = 0;
  int invalid_characters = 0;  // each is reported by the caller
};

// The value of a field's hexadecimal text, digits of either case, up to the
// first NUL; any other character adds nothing and is counted. The value
// wraps at 32 bits.
hex_value hexs_to_hex(std::string_view text);

}  // namespace weave
