#include "diskweave/comparison.h"

#include <gtest/gtest.h>


#include "diskweave/file_match.h"
#include "tests/image_builder.h"

namespace {

using fixture::pattern;
using fixture::edited;
using fixture::side;

std::vector<side> game() {
  side a;
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x400, 2)},
      {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x100, 3)},
      {0x03, 0x04, "BANK1B  ", 0xc100, 0, pattern(0x100, 4)},
  };
  side b;
  b.side_number = 1;
  b.files = {{0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(0x200, 5)}};
  return {a, b};
}

std::string report(const std::vector<side>& original, const std::vector<side>& now) {
  const disk::image before = disk::decode(fixture::image(original, false), false);
  const disk::image after = disk::decode(fixture::image(now, false), false);
  const weave::merge_summary summary = weave::summary_of(after, disk::fds_form, weave::sizes_in_original(before, after));
  return weave::comparison_report(before, after, summary, "game.fds");
}

TEST(Comparison, OneLineForEachFileThatChangedNamingEveryChange) {
  const auto g = game();
  const struct {
    const char* name;
    std::vector<side> now;
    std::string lines;
  } cases[] = {
      {"unchanged", g, "The new image holds the same files as game.fds.\n"},
      {"grown and renamed",
       edited(g,
              [](auto& s) {
                s[0].files[1].data.resize(0x410, 0);
                s[0].files[1].name = "MAIN2   ";
              }),
       "Side a, 01.dka: 1040 bytes, 16 more than in game.fds; loaded at 6000-640f; name \"MAIN    \" now \"MAIN2   "
       "\".\nSide a: 63598 bytes free.\n"},
      {"one byte at the same size", edited(g, [](auto& s) { s[1].files[0].data[7] ^= 1; }),
       "Side b, 0A.dkb: 512 bytes, changed in 1 of them since game.fds.\nSide b: 64913 bytes free.\n"},
      {"the second file of a number, its ID and type",
       edited(g,
              [](auto& s) {
                s[0].files[3].id = 0x14;
                s[0].files[3].type = 1;
                s[0].files[3].ram = 0x0100;
              }),
       "Side a, 03.dka: ID 04 now 14; load address c100 now 0100; type 00 now 01.\nSide a: 63614 bytes free.\n"},
      {"a file gone and one new",
       edited(g,
              [](auto& s) {
                s[0].files.erase(s[0].files.begin() + 1);
                s[1].files.push_back({0x0b, 0x0b, "LEVEL2  ", 0x6200, 0, pattern(3, 6)});
              }),
       "Side a, disk information: file count 04 now 03.\n"
       "Side a, 01.dka: 1024 bytes in game.fds, not in the new image.\n"
       "Side a: 64655 bytes free.\n"
       "Side b, disk information: file count 01 now 02.\n"
       "Side b, 0B.dkb: 3 bytes, not in game.fds; loaded at 6200-6202.\n"
       "Side b: 64893 bytes free.\n"},
      {"disk information fields",
       edited(g,
              [](auto& s) {
                s[1].disk_name = "ABD ";
                s[1].boot_file = 0;
                s[1].release = {1, 2, 4};
              }),
       "Side b, disk information: game name and type \"ABC \" now \"ABD \"; boot file code 0f now 00; release date "
       "010203 now 010204.\n"},
      {"a side more", edited(g, [](auto& s) { s.push_back(fixture::with_files({})); }), "Side c: not in game.fds.\n"},
      {"a side fewer", edited(g, [](auto& s) { s.pop_back(); }), "Side b of game.fds: not in the new image.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(report(g, c.now), c.lines) << c.name;
}

// The merge writes each block's code anew: a code that the original held
// otherwise is a byte the new image changed, and told.
TEST(Comparison, EachBlockCodeWrittenAnewIsTold) {
  const auto g = game();
  const struct {
    const char* name;
    std::vector<side> original;
    std::string lines;
  } cases[] = {
      {"a data block's code", edited(g, [](auto& s) { s[0].files[1].data_code = 0x07; }),
       "Side a, 01.dka: data block code 07 now 04.\nSide a: 63614 bytes free.\n"},
      {"the disk info and file amount blocks' codes",
       edited(g,
              [](auto& s) {
                s[1].disk_info_code = 0x05;
                s[1].file_amount_code = 0x09;
              }),
       "Side b, disk information: its block code 05 now 01; the file amount block's code 09 now 02.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(report(c.original, g), c.lines) << c.name;
}

}  // namespace
