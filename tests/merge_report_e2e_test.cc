// diskweave run as a program after an edit of the dump files: the lines of
// what the edit changed and the loaders' warnings, after the image is
// written and before the success line.
#include <gtest/gtest.h>

#include "tests/e2e.h"

namespace {

using fixture::numbered_file;
using fixture::pattern;
using fixture::side;
using fixture::with_files;

fixture::scratch_folder split(const std::vector<side>& sides) {
  auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(sides, true));
  // EXPECT, as an ASSERT cannot be used in a function that returns a value. The image's name is
  // given as an answer on the input.
  EXPECT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  return folder;
}

// The sizes are chosen to cross borders. 03.dka grows from 4096 to 4200 bytes (0x1068), so from
// c000 it ends at d067, inside 05.dka, which starts at d000. 05.dka grows from 2048 to 4352 bytes
// (0x1100) and ends at e0ff, past dfff. 0A.dkb only shrinks, from 1024 to 980, and brings no
// warning.
TEST(WeaveProgram, EditCycleOnTwoSidesNamesWhatTheEditChanged) {
  const auto folder = split(fixture::game_sides());
  folder.write("03.dka", pattern(4200, 7));
  folder.write("0A.dkb", pattern(980, 8));
  folder.write("05.dka", pattern(0x1100, 9));
  // Taken after the edits and before the merge, so that new.fds is the one difference allowed.
  auto expected = folder.files();
  const auto result = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, fixture::weave_banner +
                                "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
                                "WARNING! 03.dka now reaches into the range of 05.dka (d000-e0ff).\n"
                                "Side a, 05.dka: 4352 bytes, 2304 more than at the split; loaded at d000-e0ff.\n"
                                "WARNING! 05.dka now ends at e0ff, past dfff, the end of the memory it loads into.\n"
                                "Side a: 40197 bytes free.\n"
                                "Side b, 0A.dkb: 980 bytes, 44 fewer than at the split; loaded at 6000-63d3.\n"
                                "Side b: 64204 bytes free.\n" +
                                fixture::weave_success);
  std::vector<side> edited = fixture::game_sides();
  // The index is the file's place on its side, not the number in its name: 05.dka is files[4] and
  // 03.dka is files[3].
  edited[0].files[4].data = pattern(0x1100, 9);
  edited[0].files[3].data = pattern(4200, 7);
  edited[1].files[1].data = pattern(980, 8);
  expected["new.fds"] = fixture::image(edited, true);
  fixture::expect_same_files(folder.files(), expected);

  // Merged again as it is now, the image is what the split of it lists.
  const auto again = split(edited);
  EXPECT_EQ(again.run(fixture::program("diskweave"), "new.fds\n").console,
            fixture::weave_banner + fixture::weave_success);
}

TEST(WeaveProgram, ThreeSidesOneTooFullForFdskeyWarnBeforeTheNameOfQuorlTmp) {
  // Two files of 31500 bytes are 63000 of data, which fits in 66560; the gaps bring the side to
  // 67251, 691 too many.
  const std::vector<side> sides{fixture::game_sides()[0], with_files({numbered_file(0, 31500), numbered_file(1, 31500)}),
                                with_files({numbered_file(0, 0x100)})};
  const auto folder = split(sides);
  auto expected = folder.files();
  // The empty input names no image, which leads to quorl.tmp.
  const auto result = folder.run(fixture::program("diskweave"), "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, fixture::weave_banner +
                                "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"
                                "WARNING! Side b takes 67251 bytes with its gaps; FDSKey holds 66560.\n"
                                "The image is written to quorl.tmp.\n" +
                                fixture::weave_success);
  // Nothing was edited, so the merge has to give back the split image byte for byte, and the
  // console has no line about a changed file.
  expected["quorl.tmp"] = expected.at("game.fds");
  fixture::expect_same_files(folder.files(), expected);
}

}  // namespace
