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

// The CRC32 of what follows a head, from the whole's and the head's, is
// that of the bytes themselves, for every head and length.
TEST(Crc32, AfterHeadFromTheWholeAndTheHead) {
  bytes data;
  for (int n = 0; n < 70000; ++n) data.push_back(static_cast<std::uint8_t>(n * 73 + (n >> 9)));
  const std::span<const std::uint8_t> all(data);
  for (const std::size_t length : {0u, 1u, 2u, 17u, 100u, 300u, 70000u}) {
    for (const std::size_t head : {0u, 1u, 16u, 99u}) {
      if (head > length) continue;
      const auto part = all.first(length);
      EXPECT_EQ(crc::crc32_after_head(crc::crc32(part), crc::crc32(part.first(head)), length - head),
                crc::crc32(part.subspan(head)))
          << length << " " << head;
    }
  }
}

}  // namespace
