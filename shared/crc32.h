// CRC-32 as zip, PNG and the patch formats take it: the reflected
// polynomial 0xEDB88320, starting at all ones, the result inverted.
#pragma once

#include <cstdint>
#include <span>

std::uint32_t crc32(std::span<const std::uint8_t> data);
