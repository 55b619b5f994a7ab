/*
 * Reads hexadecimal text from left to right, each digit moving the earlier ones up one place, so
 * "2800" gives 10240.
 */
#include "diskweave/hex_text.h"

namespace weave {

hex_value hexs_to_hex(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::uint32_t value = 0;
  int invalid = 0;
  for (const char c : text) {
    const auto digit = hex_digit_value(c);
    if (!digit) {
      ++invalid;
      continue;
    }
    // Unsigned arithmetic makes the overflow defined: a ninth digit pushes the first one out, and
    // "123456789" leaves 0x23456789.
    value = value * 16 + static_cast<std::uint32_t>(*digit);
  }
  return {static_cast<std::int32_t>(value), invalid};
}

}  // namespace weave
