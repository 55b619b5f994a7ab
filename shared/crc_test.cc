#include "shared/crc.h"

#include <gtest/gtest.h>

#include <string_view>

#include "shared/bytes.h"

namespace {

TEST(Crc, KnownAnswers) {
  constexpr std::string_view check = "123456789";
  EXPECT_EQ(crc::crc16(bytes(check.begin(), check.end())), 0x2189);
  // The file amount block of a side without files, after the gap mark.
  EXPECT_EQ(crc::block_crc(bytes{0x02, 0x00}), 0x3F5C);
  EXPECT_EQ(crc::crc16(bytes{0x80, 0x02, 0x00}), 0x3F5C);
  EXPECT_EQ(crc::crc16(bytes{}), 0x0000);
}

// Long runs are taken several bytes at a time: every length and start
// gives the value of the routine of one bit at a time.
TEST(Crc, AnyLengthGivesTheBitwiseValue) {
  const auto bitwise = [](const bytes& data, std::uint16_t reg) {
    for (const std::uint8_t byte : data) {
      reg ^= byte;
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0x8408) : reg >> 1;
    }
    return reg;
  };
  bytes data;
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(crc::crc16(data), bitwise(data, 0)) << n;
    EXPECT_EQ(crc::crc16(data, 0xBEEF), bitwise(data, 0xBEEF)) << n;
    data.push_back(static_cast<std::uint8_t>(n * 37 + 11));
  }
}

}  // namespace
