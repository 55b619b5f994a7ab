#include "diskweave/hex_text.h"

#include <string>

namespace weave {

std::int32_t hexs_to_hex(std::string_view text, console::console& con) {
  text = text.substr(0, text.find('\0'));
  std::uint32_t value = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    int digit;
    if (byte >= '0' && byte <= '9') {
      digit = byte - '0';
    } else if (byte >= 'A' && byte <= 'F') {
      digit = byte - 'A' + 10;
    } else if (byte >= 'a' && byte <= 'f') {
      digit = byte - 'a' + 10;
    } else {
      con.print("ERROR! Invalid hex string " + std::string(text) + " read!\n");
      con.pause();
      continue;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace weave
