// The bytes of a file or an image, as the programs and their tests hold
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using bytes = std::vector<std::uint8_t>;

// The characters that count bytes from pos hold; the caller has checked
// that the data hold them.
inline std::string_view as_text(std::span<const std::uint8_t> data, std::size_t pos, std::size_t count) {
  return {reinterpret_cast<const char*>(data.data()) + pos, count};
}
inline std::string_view as_text(std::span<const std::uint8_t> data) { return as_text(data, 0, data.size()); }
