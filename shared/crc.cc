#include "shared/crc.h"

namespace crc {

namespace {

constexpr std::uint16_t polynomial = 0x8408;
constexpr std::uint8_t gap_mark = 0x80;

std::uint16_t feed(std::uint16_t reg, std::uint8_t byte) {
  reg ^= byte;
  for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ polynomial) : reg >> 1;
  return reg;
}

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t start) {
  std::uint16_t reg = start;
  for (const std::uint8_t byte : data) reg = feed(reg, byte);
  return reg;
}

std::uint16_t block_crc(std::span<const std::uint8_t> block) { return crc16(block, feed(0, gap_mark)); }

}  // namespace crc
