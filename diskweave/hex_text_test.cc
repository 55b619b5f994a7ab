/*
 * Checks the decoded value and the count of other characters together, over a table of short
 * texts.
 */
#include "diskweave/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexsToHex, DecodesDigitsOfEitherCaseAndCountsTheOthers) {
  // The text with a NUL is written as two literals, since "\02" would be read as one octal escape;
  // its length of 3 keeps the NUL from ending the string early.
  const struct {
    std::string text;
    std::int32_t value;
    int invalid;
  } cases[] = {
      {"1f", 31, 0},   {"1F", 31, 0},        {"ff", 255, 0},       {"00", 0, 0},
      {"9", 9, 0},     {"2800", 10240, 0},   {"G1", 1, 1},         {"1G", 1, 1},
      {"1 ", 1, 1},    {"0x10", 16, 1},      {"", 0, 0},           {"123456789", 0x23456789, 0},
      {"-1", 1, 1},    {"zz", 0, 2},         {std::string("1\0" "2", 3), 1, 0},
      {"FFFFFFFF", -1, 0},
  };
  for (const auto& c : cases) {
    const auto decoded = weave::hexs_to_hex(c.text);
    EXPECT_EQ(decoded.value, c.value) << c.text;
    EXPECT_EQ(decoded.invalid_characters, c.invalid) << c.text;
  }
}

}  // namespace
