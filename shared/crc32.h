// The CRC32 that patches and databases of dumps key a file on: the
// reflected polynomial 0xEDB88320, the register starting at all ones and
// inverted at the end (zlib's).
#pragma once

#include <cstdint>
#include <span>

namespace crc {

// The CRC32 of the bytes; `before`, the CRC32 of bytes that came before
// them, continues it over these.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t before = 0);

// The CRC32 of the bytes that follow a head, from the CRC32 of the whole,
// that of the head and how many bytes follow it: no pass over them.
std::uint32_t crc32_after_head(std::uint32_t whole, std::uint32_t head, std::uint64_t length_after);

}  // namespace crc
