/*
 * Checks that the workload builders give disks of the shape the benchmark relies on, each from a
 * fixed seed. Sides are measured by the bytes they use, against 65500 for a plain side and 65536
 * for a QD side, and the grown set is compared file by file with the set it comes from.
 */
#include "bench/workloads.h"

#include <gtest/gtest.h>

namespace {

TEST(Workloads, TypicalDiskHasTwoSidesOfAboutTwentySmallFiles) {
  const auto sides = bench::typical_disk(1);
  ASSERT_EQ(sides.size(), 2u);
  for (const auto& s : sides) {
    EXPECT_GE(s.files.size(), 15u);
    EXPECT_LE(s.files.size(), 20u);
    EXPECT_LE(s.used(), 65500);
    for (const auto& f : s.files) EXPECT_LE(f.data.size(), 8192u);
  }
}

TEST(Workloads, LargeSetFillsEachOfItsSidesCloseToTheEnd) {
  const auto sides = bench::large_set(2);
  ASSERT_EQ(sides.size(), 150u);
  std::size_t files = 0;
  for (const auto& s : sides) {
    files += s.files.size();
    EXPECT_LE(s.used(), 65500);
    EXPECT_GE(s.used(), 65400);
  }
  // 150 sides of at most 60 files make 9000; a side whose drawn sizes run out of room early holds
  // fewer.
  EXPECT_GE(files, 8500u);
  EXPECT_LE(files, 9000u);
}

TEST(Workloads, GrownLargeSetHasOneFileOfEverySideEightBytesLonger) {
  const auto before = bench::large_set(2);
  const auto after = bench::large_set_grown(2);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t s = 0; s < after.size(); ++s) {
    EXPECT_EQ(after[s].used(), before[s].used() + 8);
    // Where its last file fits, large_set ends a side at 65490, so 8 more bytes end at 65498.
    EXPECT_LT(after[s].used(), 65500);
    int grown = 0;
    for (std::size_t f = 0; f < after[s].files.size(); ++f) {
      if (after[s].files[f].data != before[s].files[f].data) ++grown;
    }
    EXPECT_EQ(grown, 1);
  }
}

TEST(Workloads, LargeQdSetFillsEachOfItsQdSidesCloseToTheEndWithTheCrcs) {
  const auto sides = bench::large_set(2, disk::qd_form);
  ASSERT_EQ(sides.size(), 150u);
  for (const auto& s : sides) {
    EXPECT_LE(s.used(disk::qd_form), 65536);
    EXPECT_GE(s.used(disk::qd_form), 65400);
    EXPECT_EQ(s.whole(disk::qd_form).size(), 65536u);
  }
}

TEST(Workloads, CutShortImageStopsBeforeTheSecondSidesFileCount) {
  const bytes image = bench::cut_short_image(3);
  // The 16-byte header, one whole side and the 30 bytes kept of the second, whose first byte is
  // the 1 checked below.
  EXPECT_EQ(image.size(), 16u + 65500 + 30);
  EXPECT_EQ(image[0], 'F');
  EXPECT_EQ(image[16 + 65500], 1);
}

}  // namespace
