/*
 * Checks the range and the verdict on ratios whose ranks can be worked out by hand. Literal lists
 * and evenly spaced values from around() go through median_of_ratios(); verdict_of() gets ranges
 * written out, so its cases do not rest on the statistics.
 */
#include "bench/paired_ratio.h"

#include <gtest/gtest.h>

namespace {

// For a count of 30, which shares no factor with 7, (i * 7) % 30 takes each of 0 to 29 once, out
// of order, so the range must come from sorting. The offsets run from -15/30 to 14/30 of the
// spread.
std::vector<double> around(double middle, double spread, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(middle + spread * ((i * 7) % count - count / 2) / count);
  return out;
}

// The range grows with the confidence and narrows with the pairs; too few
// pairs give none.
TEST(MedianOfRatios, ARangeOfOrderStatisticsThatHoldsTheMedian) {
  EXPECT_FALSE(bench::median_of_ratios({0.5, 0.6, 0.7}, 0.99)) << "3 pairs: 2 / 8 of missing it";
  EXPECT_FALSE(bench::median_of_ratios({}, 0.99));
  // Both tails at k = 1 come to 2 / 256, within 0.01; at k = 2 they are 18 / 256, so the ends stay
  // the outermost values.
  const auto eight = bench::median_of_ratios({0.8, 0.5, 0.6, 0.7, 0.9, 0.4, 0.55, 0.65}, 0.99);
  ASSERT_TRUE(eight);
  EXPECT_DOUBLE_EQ(eight->median, 0.625);
  EXPECT_DOUBLE_EQ(eight->low, 0.4) << "8 pairs at 0.99: the smallest and the largest";
  EXPECT_DOUBLE_EQ(eight->high, 0.9);
  const auto thirty = bench::median_of_ratios(around(1.0, 0.6, 30), 0.99);
  ASSERT_TRUE(thirty);
  // 30 pairs at 0.99: the 8th smallest and the 8th largest.
  EXPECT_NEAR(thirty->low, 1.0 - 0.6 * 8 / 30, 1e-9);
  EXPECT_NEAR(thirty->high, 1.0 + 0.6 * 7 / 30, 1e-9);
  const auto wider = bench::median_of_ratios(around(1.0, 0.6, 30), 0.999);
  ASSERT_TRUE(wider);
  EXPECT_LT(wider->low, thirty->low);
  EXPECT_GT(wider->high, thirty->high);
}

TEST(VerdictOf, HoldsOrMissesOnlyWhereTheWholeRangeIsOnOneSide) {
  const struct {
    bench::ratio_range range;
    bench::verdict expected;
  } cases[] = {
      {{0.6, 0.5, 0.7}, bench::verdict::holds},
      {{0.85, 0.8, 0.9}, bench::verdict::holds},
      {{0.88, 0.8, 0.95}, bench::verdict::cannot_tell},
      {{0.92, 0.85, 1.0}, bench::verdict::cannot_tell},
      {{1.1, 0.91, 1.3}, bench::verdict::misses},
  };
  // The second case ends exactly at the bound and still holds; the third has its median under the
  // bound but its range across it.
  for (const auto& c : cases) EXPECT_EQ(bench::verdict_of(c.range, 0.9), c.expected);
  EXPECT_EQ(bench::verdict_of(std::nullopt, 0.9), bench::verdict::cannot_tell);
}

}  // namespace

namespace {

// At the bench's confidence, its 12 pairs give a range; 10 give none.
TEST(MedianOfRatios, TwelvePairsAreEnoughForARangeAt999) {
  // 2 / 4096 is within 0.001; 2 / 1024 is not.
  EXPECT_TRUE(bench::median_of_ratios(std::vector<double>(12, 1.0), 0.999));
  EXPECT_FALSE(bench::median_of_ratios(std::vector<double>(10, 1.0), 0.999));
}

}  // namespace
