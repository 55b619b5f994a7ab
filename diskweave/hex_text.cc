#include "diskweave/hex_text.h"

namespace weave {

std::optional<int> hex_digit_value(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return std::nullopt;
}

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
    value = value * 16 + static_cast<std::uint32_t>(*digit);
  }
  return {static_cast<std::int32_t>(value), invalid};
}

}  // namespace weave
