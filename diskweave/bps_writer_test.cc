/*
 * Makes patches from built sources and targets, runs them through a separate reader and compares
 * the bytes that come back with the target. Fixed cases also bound the patch's size, other tests
 * pin the header's bytes and expect an error for a changed source or patch, and a seeded random
 * run varies the origins.
 */
#include "diskweave/bps_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "tests/bps_reader.h"
#include "tests/image_builder.h"

namespace {

using fixture::pattern;

// The reader gives either the target or a string that says why it refused. A refusal is recorded
// as a failure here, because the empty bytes returned would otherwise pass as right for an empty
// target.
bytes applied(const bytes& source, const bps::patch& patch) {
  const auto result = fixture::apply_bps(source, patch.data);
  if (const auto* why = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *why;
    return {};
  }
  return std::get<bytes>(result);
}

bytes joined(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each patch gives its target byte for byte, through a reader of the
// format's own, and stays within the size that its changes call for.
TEST(BpsWriter, EachKindOfChangeAppliesAndCostsWhatItChanged) {
  const bytes a = pattern(3000, 1);
  const bytes b = pattern(2000, 2);
  const bytes zeros(20000, 0);
  // The origins below rest on this layout: a at 0 to 2999, b at 3000 to 4999, the zeros at 5000 to
  // 24999.
  const bytes source = joined({a, b, zeros});
  const struct {
    const char* name;
    bytes target;
    std::vector<bps::origin> origins;
    // Bounds the whole patch, header and footer included. For the unchanged source that is 11
    // bytes of header, 3 for one source_read of all 25000 bytes and 12 of CRC32s: 26 against a
    // bound of 40.
    std::size_t most;
  } cases[] = {
      {"the same", source, {}, 40},
      {"no origins, all new", pattern(5000, 9), {}, 5100},
      {"a byte changed in place", [&] { bytes t = source; t[1500] ^= 0xff; return t; }(), {}, 50},
      {"100 bytes inserted, the rest moved",
       joined({bytes(a.begin(), a.begin() + 1000), pattern(100, 7), bytes(a.begin() + 1000, a.end()), b, zeros}),
       {{0, 1000, 0, 1000}, {1100, 2000 + 2000 + 20000, 1000, 2000 + 2000 + 20000}},
       160},
      {"the two parts swapped", joined({b, a, zeros}), {{0, 2000, 3000, 2000}, {2000, 3000, 0, 3000}}, 60},
      {"a run of one value and a short repeat, new",
       joined({a, bytes(5000, 0x55), pattern(6, 3), pattern(6, 3), pattern(6, 3), pattern(6, 3)}),
       {},
       60},
      {"origins that point wrong still give the target", source, {{0, 3000, 5000, 3000}, {3000, 2000, 0, 2000}}, 5200},
      {"shorter than the source", bytes(a.begin(), a.begin() + 10), {}, 40},
      {"empty", bytes{}, {}, 30},
  };
  for (const auto& c : cases) {
    const bps::patch patch = bps::make_patch(source, c.target, c.origins);
    EXPECT_EQ(applied(source, patch), c.target) << c.name;
    EXPECT_LE(patch.data.size(), c.most) << c.name;
  }
}

// The numbers as the format spells them, in the patch's header: 0 is 80,
// 127 is ff, 128 is 00 80.
TEST(BpsWriter, HeaderSpellsTheSizesOnce) {
  const bps::patch patch = bps::make_patch(bytes(127, 1), bytes(128, 1), {});
  ASSERT_GE(patch.data.size(), 8u);
  EXPECT_EQ(bytes(patch.data.begin(), patch.data.begin() + 8), (bytes{'B', 'P', 'S', '1', 0xff, 0x00, 0x80, 0x80}));
}

TEST(BpsWriter, PatchForOtherBytesIsRefusedByTheReader) {
  const bytes source = pattern(1000, 1);
  const bps::patch patch = bps::make_patch(source, pattern(1000, 2), {});
  bytes other = source;
  // The size stays the same, so it is the source's CRC32 in the footer that no longer fits.
  other[0] ^= 1;
  EXPECT_TRUE(std::holds_alternative<std::string>(fixture::apply_bps(other, patch.data)));
  bytes broken = patch.data;
  // Byte 10 is past the header, which takes bytes 0 to 8: four of magic, two for each size of
  // 1000, one for the metadata. The patch's own CRC32 covers it.
  broken[10] ^= 1;
  EXPECT_TRUE(std::holds_alternative<std::string>(fixture::apply_bps(source, broken)));
}

// Targets made of moved pieces of the source, new bytes and runs, with
// origins right, wrong or missing: every patch gives its target.
TEST(BpsWriter, AnyOriginsGiveTheTarget) {
  std::mt19937 random(7);
  const auto draw = [&](std::int64_t most) {
    return std::uniform_int_distribution<std::int64_t>(0, most)(random);
  };
  for (int round = 0; round < 300; ++round) {
    const bytes source = pattern(static_cast<std::size_t>(draw(3000)), static_cast<std::uint8_t>(round));
    bytes target;
    std::vector<bps::origin> origins;
    // Counts down through 0, so a draw of 0 to 6 makes one to seven pieces.
    for (std::int64_t piece = draw(6); piece >= 0; --piece) {
      const auto at = static_cast<std::int64_t>(target.size());
      switch (draw(3)) {
        case 0:
          if (!source.empty()) {
            const std::int64_t from = draw(static_cast<std::int64_t>(source.size()) - 1);
            const std::int64_t length = draw(static_cast<std::int64_t>(source.size()) - from);
            target.insert(target.end(), source.begin() + from, source.begin() + from + length);
            // Right, off by a few bytes, or not given.
            const std::int64_t told = draw(2) == 0 ? from : draw(2) == 0 ? from + draw(5) : -1;
            // Pieces are appended in order and empty ones skipped, which keeps the origins sorted
            // and apart as make_patch needs. A shifted one may run past the source: with 100
            // bytes, from 90, length 10 and told 95 it ends at 105, and the search clamps that to
            // 100.
            if (told >= 0 && length > 0) origins.push_back({at, length, told, length});
          }
          break;
        case 1:
          target.insert(target.end(), static_cast<std::size_t>(draw(40)), static_cast<std::uint8_t>(draw(255)));
          break;
        default: {
          const bytes fresh = pattern(static_cast<std::size_t>(draw(50)), static_cast<std::uint8_t>(draw(255)));
          target.insert(target.end(), fresh.begin(), fresh.end());
        }
      }
    }
    const bps::patch patch = bps::make_patch(source, target, origins);
    EXPECT_EQ(applied(source, patch), target) << "round " << round;
  }
}

}  // namespace
