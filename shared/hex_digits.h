// Hexadecimal digits as the list and the dump files' names hold them.
#pragma once

#include <optional>

namespace hex {

// The value of one hexadecimal digit of either case, or nothing.
constexpr std::optional<int> digit_value(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return std::nullopt;
}

constexpr bool is_digit(char c) { return digit_value(c).has_value(); }

// An upper-case digit, or a decimal one.
constexpr bool is_upper_case_digit(char c) { return is_digit(c) && !(c >= 'a' && c <= 'f'); }

}  // namespace hex
