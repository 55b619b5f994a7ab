#include "shared/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

std::uint32_t of(std::string_view text) {
  return crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(Crc32, GivesTheStandardChecksums) {
  EXPECT_EQ(of(""), 0x00000000u);
  EXPECT_EQ(of("123456789"), 0xCBF43926u);
  EXPECT_EQ(of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
