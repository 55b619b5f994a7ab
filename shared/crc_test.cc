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

}  // namespace
