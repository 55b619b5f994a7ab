/*
 * Compares the names built for dump and rest files with exact strings, and tries plain and refused
 * names.
 */
#include "shared/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DumpFileName, FileNumberInUpperCaseHexThenSideLetter) {
  // The numbers sit where a digit passes from 9 to A, the low one (09, 0A) and the high one (9F,
  // A0).
  const struct {
    std::uint8_t number;
    char letter;
    const char* name;
  } cases[] = {
      {0x09, 'a', "09.dka"}, {0x0A, 'a', "0A.dka"}, {0x9F, 'b', "9F.dkb"},
      {0xA0, 'c', "A0.dkc"}, {0xFF, 'a', "FF.dka"}, {0xAB, 'b', "AB.dkb"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_names::dump_file_name(c.number, c.letter), c.name);
}

TEST(PlainFileName, RefusesSeparatorsDriveColonsAndNul) {
  EXPECT_TRUE(file_names::is_plain_file_name("0A.dka"));
  EXPECT_TRUE(file_names::is_plain_file_name("0A.dk{"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk/"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk\\"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk:"));
  // The length 6 keeps the NUL in the string; built from the literal alone, it would stop at
  // "0A.dk".
  EXPECT_FALSE(file_names::is_plain_file_name(std::string("0A.dk\0", 6)));
  EXPECT_FALSE(file_names::is_plain_file_name(""));
}

TEST(RestFileName, RestDotDkThenSideLetter) {
  EXPECT_EQ(file_names::rest_file_name('a'), "REST.dka");
  EXPECT_EQ(file_names::rest_file_name('{'), "REST.dk{");
}

}  // namespace
