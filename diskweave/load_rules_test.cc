/*
 * Checks the exact text of load_warnings on summaries made by hand, with no image built. The
 * helpers fill in just what the rules read: how many files a side holds, how many it counts and
 * where its blocks end. The table compares the whole text, so a warning too many, one missing or
 * two in the wrong order fails a case.
 */
#include "diskweave/load_rules.h"

#include <gtest/gtest.h>

namespace {

using weave::merge_summary;
using weave::rebuilt_file;
using weave::rebuilt_side;

// A side of `files` files of `size` bytes each, counting `count` of them
// (all by default), its blocks packed as a plain side packs them.
rebuilt_side side(char letter, int files, std::int64_t size, std::optional<int> count = std::nullopt) {
  // Blocks of a side without files end at 58, and each file adds its data and 17 bytes: two files
  // of 1000 bytes end at 58 + 2 * 1017 = 2092.
  rebuilt_side s{.letter = letter, .file_count = count.value_or(files), .files = {}, .blocks_end = 58, .free_bytes = std::nullopt};
  for (int i = 0; i < files; ++i) {
    // The files share one name and address, which does no harm here since the rules look at their
    // number and not at what they are.
    s.files.push_back({.dump_name = "00.dka", .type = 0, .load_address = 0x6000, .size_at_split = size, .size = size});
    s.blocks_end += 17 + size;
  }
  return s;
}

std::vector<rebuilt_side> sides(int count) {
  std::vector<rebuilt_side> out;
  for (int i = 0; i < count; ++i) out.push_back(side(static_cast<char>('a' + i), 2, 1000));
  return out;
}

// One file of the size that makes the side take `gapped` bytes with its
// gaps: 3415 + 58 + 17 + size + 124 * 4.
rebuilt_side one_file_taking(std::int64_t gapped, int count = 1) {
  // Turns the sum above round: for 66560 the file gets 62574 bytes and the blocks end at 62649.
  // The factor 4 holds for one file; in general it is 2 + 2 * files, so 130 files of 500 bytes
  // take 3415 + 58 + 130 * 517 + 124 * 262 = 103171.
  return side('a', 1, gapped - 3415 - 58 - 17 - 124 * 4, count);
}

TEST(LoadRules, EachRuleWarnsOfWhatItsLoaderRefuses) {
  // A file of 65425 bytes, which puts the end of the blocks at exactly 65500, the size of a plain
  // side.
  const auto ends_at_the_last_byte_of = [](char letter) { return side(letter, 1, 65500 - 58 - 17); };
  const rebuilt_side ends_at_the_last_byte = ends_at_the_last_byte_of('a');
  // Its blocks end at 65075, so Mesen's rule stays quiet, but with the gaps it still takes 65075 +
  // 3415 + 496 = 68986 bytes.
  const rebuilt_side with_a_rest = side('a', 1, 65000);  // the rest fills the side; its blocks end before
  rebuilt_side qd_full = side('a', 1, 0);
  // Set by hand, as the helper's sum has no CRCs in it and a QD side's end has. 65536 is the size
  // of a QD side.
  qd_full.blocks_end = 65536;
  // Several cases stand in pairs on either side of a limit: 66560 bytes still fit FDSKey and 66561
  // do not; a count that is too high passes at 66420 and is refused at 66500. Above 66560 just the
  // line on the size appears, even when the count is too high as well.
  const struct {
    const char* name;
    bool qd;
    std::vector<rebuilt_side> sides;
    std::string warnings;
  } cases[] = {
      {"two sides that load everywhere", false, sides(2), ""},
      {"one side", false, sides(1), ""},
      {"four sides", false, sides(4), ""},
      {"three sides", false, sides(3), "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"},
      {"five sides", false, sides(5), "WARNING! MAME, ares and FCEUX use at most 4 sides; this image has 5.\n"},
      {"six sides", false, sides(6), "WARNING! MAME, ares and FCEUX use at most 4 sides; this image has 6.\n"},
      {"no side", false, sides(0), "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 0.\n"},
      {"a side with no file", false, {side('a', 1, 10), side('b', 0, 0)},
       "WARNING! Side b holds no file: ares drops it and every side after it.\n"},
      {"a side that counts files and holds none", false, {side('a', 0, 0, 3), side('b', 1, 10)},
       "WARNING! Side a holds no file: ares drops it and every side after it.\n"},
      {"127 files", false, {side('a', 127, 10)}, ""},
      {"130 files", false, {side('a', 130, 10)}, "WARNING! Side a holds 130 files; FDSKey takes at most 127.\n"},
      {"just what FDSKey holds", false, {one_file_taking(66560)}, ""},
      {"a byte more than FDSKey holds", false, {one_file_taking(66561)},
       "WARNING! Side a takes 66561 bytes with its gaps; FDSKey holds 66560.\n"},
      {"too long for FDSKey, and counting more than it holds", false, {one_file_taking(66986, 2)},
       "WARNING! Side a takes 66986 bytes with its gaps; FDSKey holds 66560.\n"},
      {"nearly full, counting more than it holds", false, {one_file_taking(66500, 2)},
       "WARNING! Side a counts 2 files and holds 1: FDSKey refuses it this full (66500 bytes with its gaps).\n"},
      {"nearly full at FDSKey's size, counting more", false, {one_file_taking(66560, 2)},
       "WARNING! Side a counts 2 files and holds 1: FDSKey refuses it this full (66560 bytes with its gaps).\n"},
      {"just below nearly full, counting more", false, {one_file_taking(66420, 2)}, ""},
      {"nearly full, counting its files", false, {one_file_taking(66500)}, ""},
      {"nearly full, counting fewer than it holds", false, {one_file_taking(66500, 0)}, ""},
      {"the last block at the side's last byte", false, {ends_at_the_last_byte},
       "WARNING! Side a takes 69411 bytes with its gaps; FDSKey holds 66560.\n"
       "WARNING! Side a's last block ends at the side's last byte; Mesen drops that block.\n"},
      {"a rest after the last block", false, {with_a_rest},
       "WARNING! Side a takes 68986 bytes with its gaps; FDSKey holds 66560.\n"},
      {"each rule in its order",
       false,
       {side('a', 0, 0), side('b', 130, 500), ends_at_the_last_byte_of('c')},
       "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"
       "WARNING! Side a holds no file: ares drops it and every side after it.\n"
       "WARNING! Side b holds 130 files; FDSKey takes at most 127.\n"
       "WARNING! Side b takes 103171 bytes with its gaps; FDSKey holds 66560.\n"
       "WARNING! Side c takes 69411 bytes with its gaps; FDSKey holds 66560.\n"
       "WARNING! Side c's last block ends at the side's last byte; Mesen drops that block.\n"},
      {"a QD image: only Mesen's rule", true, {side('a', 0, 0), side('b', 130, 500), side('c', 1, 10)}, ""},
      {"a QD side full to its last byte", true, {qd_full},
       "WARNING! Side a's last block ends at the side's last byte; Mesen drops that block.\n"},
      {"a QD side at a plain side's size", true, {ends_at_the_last_byte}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A side whose blocks end at 65500 is full as a plain side but not as a QD side, so the same
    // side gives different text depending on `qd`.
    EXPECT_EQ(weave::load_warnings(merge_summary{.qd = c.qd, .sides = c.sides}), c.warnings);
  }
}

}  // namespace
