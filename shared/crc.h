// The CRC that a QD image stores after each block: CRC-16 with the
// reflected polynomial 0x8408, starting at 0, with no final XOR, taken over
// the gap mark 0x80 that precedes a block on the disk and then the block,
// its code included. Stored low byte first.
#pragma once

#include <cstdint>
#include <span>

namespace crc {

inline constexpr int size = 2;

// The register after these bytes, from `start`.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t start = 0);

// The CRC of a block as a QD side stores it after the block.
std::uint16_t block_crc(std::span<const std::uint8_t> block);

}  // namespace crc
