#include "shared/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

#include "shared/bytes.h"

namespace {

bytes of(std::string_view text) { return bytes(text.begin(), text.end()); }

TEST(Crc32, KnownAnswers) {
  EXPECT_EQ(crc::crc32(of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc::crc32(of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(crc::crc32(bytes{}), 0u);
  EXPECT_EQ(crc::crc32(bytes(32, 0)), 0x190A55ADu);
}

// Eight bytes are taken at once: every length and every split into two
// parts gives the value of the routine of one bit at a time.
TEST(Crc32, AnyLengthAndAnySplitGiveTheBitwiseValue) {
  const auto bitwise = [](const bytes& data) {
    std::uint32_t reg = 0xFFFFFFFF;
    for (const std::uint8_t byte : data) {
      reg ^= byte;
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
  };
  bytes data;
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(crc::crc32(data), bitwise(data)) << n << " bytes";
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
      const std::span<const std::uint8_t> all(data);
      EXPECT_EQ(crc::crc32(all.subspan(cut), crc::crc32(all.first(cut))), bitwise(data)) << n << " cut " << cut;
    }
    data.push_back(static_cast<std::uint8_t>(n * 37 + 11));
  }
}

}  // namespace
