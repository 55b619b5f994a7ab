#include "shared/crc.h"

#include <array>
#include <cstddef>

namespace crc {

namespace {

constexpr std::uint16_t polynomial = 0x8408;
constexpr std::uint8_t gap_mark = 0x80;
constexpr int slice = 8;

// tables[k][v]: the register after the byte v and then k zero bytes, from a
// register of 0. With them eight bytes are taken at once, each looked up
// independently, instead of a bit or a byte at a time.
using byte_tables = std::array<std::array<std::uint16_t, 256>, slice>;

constexpr byte_tables make_tables() {
  byte_tables tables{};
  for (unsigned value = 0; value < 256; ++value) {
    auto reg = static_cast<std::uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ polynomial) : static_cast<std::uint16_t>(reg >> 1);
    }
    tables[0][value] = reg;
  }
  for (int k = 1; k < slice; ++k) {
    for (unsigned value = 0; value < 256; ++value) {
      const std::uint16_t before = tables[k - 1][value];
      tables[k][value] = static_cast<std::uint16_t>((before >> 8) ^ tables[0][before & 0xFF]);
    }
  }
  return tables;
}

constexpr byte_tables tables = make_tables();

constexpr std::uint16_t feed(std::uint16_t reg, std::uint8_t byte) {
  return static_cast<std::uint16_t>((reg >> 8) ^ tables[0][(reg ^ byte) & 0xFF]);
}

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t start) {
  std::uint16_t reg = start;
  const std::uint8_t* at = data.data();
  std::size_t left = data.size();
  for (; left >= slice; left -= slice, at += slice) {
    const unsigned low = (reg ^ at[0]) & 0xFF;
    const unsigned high = ((reg >> 8) ^ at[1]) & 0xFF;
    reg = static_cast<std::uint16_t>(tables[7][low] ^ tables[6][high] ^ tables[5][at[2]] ^ tables[4][at[3]] ^
                                     tables[3][at[4]] ^ tables[2][at[5]] ^ tables[1][at[6]] ^ tables[0][at[7]]);
  }
  for (; left > 0; --left, ++at) reg = feed(reg, *at);
  return reg;
}

std::uint16_t block_crc(std::span<const std::uint8_t> block) { return crc16(block, feed(0, gap_mark)); }

}  // namespace crc
