#include "shared/crc.h"

#include <array>

namespace crc {

namespace {

constexpr std::uint16_t polynomial = 0x8408;
constexpr std::uint8_t gap_mark = 0x80;

// The register after each byte value, from a register of 0: a byte at a
// time instead of a bit at a time.
constexpr std::array<std::uint16_t, 256> byte_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    auto reg = static_cast<std::uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ polynomial) : static_cast<std::uint16_t>(reg >> 1);
    }
    table[value] = reg;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> table = byte_table();

constexpr std::uint16_t feed(std::uint16_t reg, std::uint8_t byte) {
  return static_cast<std::uint16_t>((reg >> 8) ^ table[(reg ^ byte) & 0xFF]);
}

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t start) {
  std::uint16_t reg = start;
  for (const std::uint8_t byte : data) reg = feed(reg, byte);
  return reg;
}

std::uint16_t block_crc(std::span<const std::uint8_t> block) { return crc16(block, feed(0, gap_mark)); }

}  // namespace crc
