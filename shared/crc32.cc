#include "shared/crc32.h"

#include <array>
#include <cstddef>

#include "shared/disk_layout.h"
#include "shared/text.h"

namespace crc {

namespace {

constexpr std::uint32_t polynomial = 0xEDB88320;
constexpr int slice = 8;

// tables[k][v]: the register after the byte v and then k zero bytes, from
// a register of 0: eight bytes are taken at once, each looked up on its own.
using byte_tables = std::array<std::array<std::uint32_t, 256>, slice>;

constexpr byte_tables make_tables() {
  byte_tables tables{};
  for (std::uint32_t value = 0; value < 256; ++value) {
    std::uint32_t reg = value;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ polynomial : reg >> 1;
    tables[0][value] = reg;
  }
  for (int k = 1; k < slice; ++k) {
    for (std::uint32_t value = 0; value < 256; ++value) {
      const std::uint32_t before = tables[k - 1][value];
      tables[k][value] = (before >> 8) ^ tables[0][before & 0xFF];
    }
  }
  return tables;
}

constexpr byte_tables tables = make_tables();

// Polynomials modulo the CRC's, bit 31 the lowest power: a times b.
std::uint32_t times(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ polynomial : b >> 1;
  }
  return product;
}

// x to the power 8 n: what a register is multiplied by over n bytes.
std::uint32_t x_to_8n(std::uint64_t n) {
  std::uint32_t power = 1u << 31;  // 1
  std::uint32_t square = 1u << 23;  // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) power = times(power, square);
    square = times(square, square);
  }
  return power;
}

}  // namespace

// The CRC32 of a head and then a tail is the head's, carried over the
// tail's length, added to the tail's.
std::uint32_t crc32_after_head(std::uint32_t whole, std::uint32_t head, std::uint64_t length_after) {
  return whole ^ times(x_to_8n(length_after), head);
}

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t before) {
  std::uint32_t reg = ~before;
  std::size_t i = 0;
  for (; i + slice <= data.size(); i += slice) {
    const std::uint32_t low = reg ^ (std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 |
                                     std::uint32_t{data[i + 2]} << 16 | std::uint32_t{data[i + 3]} << 24);
    reg = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
          tables[4][low >> 24] ^ tables[3][data[i + 4]] ^ tables[2][data[i + 5]] ^ tables[1][data[i + 6]] ^
          tables[0][data[i + 7]];
  }
  for (; i < data.size(); ++i) reg = (reg >> 8) ^ tables[0][(reg ^ data[i]) & 0xFF];
  return ~reg;
}

image_crc32s image_crc32s_of(std::span<const std::uint8_t> image, bool has_header, std::optional<std::uint32_t> whole) {
  image_crc32s crcs{.whole = whole ? *whole : crc32(image), .without_header = std::nullopt};
  // The image after its header: from the whole's CRC32 and the header's.
  if (has_header && image.size() >= static_cast<std::size_t>(disk::image_header_size)) {
    crcs.without_header = crc32_after_head(crcs.whole, crc32(image.first(disk::image_header_size)),
                                           image.size() - disk::image_header_size);
  }
  return crcs;
}

std::string crc32_text(const image_crc32s& crcs) {
  std::string out = text::format("CRC32 %08x", crcs.whole);
  if (crcs.without_header) out += text::format("; %08x without its header", *crcs.without_header);
  return out;
}

}  // namespace crc
