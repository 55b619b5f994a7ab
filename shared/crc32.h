// The CRC32 that patches and databases of dumps key a file on: the
// reflected polynomial 0xEDB88320, the register starting at all ones and
// inverted at the end; zlib's own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace crc {

// The CRC32 of the bytes; `before`, the CRC32 of bytes that came before
// them, continues it over these.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t before = 0);

// The CRC32 of the bytes that follow a head, from the CRC32 of the whole,
// that of the head and how many bytes follow it: no pass over them.
std::uint32_t crc32_after_head(std::uint32_t whole, std::uint32_t head, std::uint64_t length_after);

// The CRC32s that databases of dumps and patches key an image on: the
// whole file's, and for an image with a header the file's after it.
struct image_crc32s {
  std::uint32_t whole = 0;
  std::optional<std::uint32_t> without_header;
};
// `whole`, where the caller has it already, is not computed again.
image_crc32s image_crc32s_of(std::span<const std::uint8_t> image, bool has_header,
                             std::optional<std::uint32_t> whole = std::nullopt);
// "CRC32 9c68e376; 2cf73c04 without its header", as the lines show them.
std::string crc32_text(const image_crc32s& crcs);

}  // namespace crc
