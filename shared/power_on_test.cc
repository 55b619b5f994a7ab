// The power-on model against images built as disks have them: which side
// boots, which files load, and how the boot ends.
#include "shared/power_on.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "tests/image_builder.h"

namespace {

using fixture::edited;
using fixture::pattern;
using fixture::side;
using power_on::ending;

const fixture::disk_file licence{0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)};
const fixture::disk_file program{0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x100, 2)};
const fixture::disk_file later{0x02, 0x05, "LATER   ", 0x7000, 0, pattern(0x100, 3)};
const fixture::disk_file bypass{0x03, 0x01, "BYPASS  ", 0x2000, 0, bytes{0x90, 0x00}};

// A boot side as games have it: the licence file, a program, a file past
// the boot code 01; and a second side.
std::vector<side> game() {
  side a;
  a.boot_file = 0x01;
  a.files = {licence, program, later};
  side b;
  b.side_number = 1;
  b.files = {{0x00, 0x00, "LEVEL   ", 0x6000, 0, pattern(0x40, 4)}};
  return {a, b};
}

power_on::outcome boot_of(const std::vector<side>& sides,
                          const std::optional<power_on::licence_bytes>& text = std::nullopt) {
  return power_on::boot(disk::decode(fixture::image(sides, true), true), text);
}

std::string shown(ending end) {
  switch (end) {
    case ending::no_boot_side: return "no boot side";
    case ending::skipped: return "skipped";
    case ending::licence_loaded: return "licence loaded";
    case ending::stopped: return "stopped";
  }
  return "";
}

std::string positions(const std::vector<std::size_t>& files) {
  std::ostringstream out;
  for (const std::size_t f : files) out << f << " ";
  return out.str();
}

// The outcome in one line: how it ends, with which error, the side, the
// files loaded, what decides it.
std::string summary(const power_on::outcome& o) {
  std::ostringstream out;
  out << shown(o.end);
  if (o.error) out << " " << o.error;
  if (o.side) out << " side " << *o.side;
  out << "; loaded " << positions(o.loaded);
  if (o.skip) out << "; skip " << *o.skip;
  if (o.stop_file) out << "; at file " << *o.stop_file;
  if (o.licence_fault) {
    out << "; fault " << std::hex << std::setfill('0') << std::setw(4) << o.licence_fault->first << "-" << std::setw(4)
        << o.licence_fault->last << std::dec;
  }
  if (o.end == ending::licence_loaded) out << "; licence from " << positions(o.licence_files());
  return out.str();
}

TEST(PowerOn, EachCaseEndsAsTheBiosEndsIt) {
  const auto g = game();
  fixture::disk_file first_half = licence;
  first_half.data.resize(0x70);
  fixture::disk_file second_half{0x01, 0x00, "KYODAKU2", 0x2870, 1, pattern(0x70, 7)};
  const struct {
    const char* name;
    std::vector<side> sides;
    std::string outcome;
  } cases[] = {
      {"the licence file loads the licence data", g, "licence loaded side 0; loaded 0 1 ; licence from 0 "},
      {"the licence as a character file", edited(g, [](auto& s) { s[0].files[0].type = 1; }),
       "licence loaded side 0; loaded 0 1 ; licence from 0 "},
      {"the licence as a name table file of a higher type", edited(g, [](auto& s) { s[0].files[0].type = 7; }),
       "licence loaded side 0; loaded 0 1 ; licence from 0 "},
      {"the licence split over two files",
       edited(g, [&](auto& s) { s[0].files = {first_half, second_half, program}; }),
       "licence loaded side 0; loaded 0 1 2 ; licence from 0 1 "},
      {"the licence one byte short", edited(g, [](auto& s) { s[0].files[0].data.pop_back(); }),
       "stopped 20 side 0; loaded 0 1 ; fault 28df-28df"},
      {"the licence one byte too high", edited(g, [](auto& s) { s[0].files[0].ram = 0x2801; }),
       "stopped 20 side 0; loaded 0 1 ; fault 2800-2800"},
      {"the licence file as a program: into the PPU's registers",
       edited(g, [](auto& s) { s[0].files[0].type = 0; }), "skipped side 0; loaded 0 ; skip 0"},
      {"a later boot file over the licence data, the text unknown",
       edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x28df, 2, bytes{0x55}}; }),
       "licence loaded side 0; loaded 0 1 ; licence from 0 1 "},
      {"the skip before the licence file", edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin(), bypass); }),
       "skipped side 0; loaded 0 ; skip 0"},
      {"the skip after the licence file", edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin() + 1, bypass); }),
       "skipped side 0; loaded 0 1 ; skip 1"},
      {"the skip from below 2000", edited(g, [](auto& s) {
         s[0].files = {{0x03, 0x01, "BYPASS  ", 0x1f00, 0, pattern(0x101, 5)}, program};
       }),
       "skipped side 0; loaded 0 ; skip 0"},
      {"a program just below the registers", edited(g, [](auto& s) {
         s[0].files = {{0x03, 0x01, "LOW     ", 0x1f00, 0, pattern(0x100, 5)}, program};
       }),
       "stopped 20 side 0; loaded 0 1 ; fault 2800-28df"},
      {"a program just above the registers", edited(g, [](auto& s) {
         s[0].files = {{0x03, 0x01, "HIGH    ", 0x4000, 0, pattern(0x100, 5)}, program};
       }),
       "stopped 20 side 0; loaded 0 1 ; fault 2800-28df"},
      {"the skip removed: neither skip nor licence",
       edited(g, [](auto& s) { s[0].files.erase(s[0].files.begin()); }), "stopped 20 side 0; loaded 0 ; fault 2800-28df"},
      {"an empty skip file", edited(g, [](auto& s) {
         s[0].files = {{0x03, 0x01, "BYPASS  ", 0x2000, 0, bytes{}}, program};
       }),
       "stopped 20 side 0; loaded 0 1 ; fault 2800-28df"},
      {"the boot file count lowered past the licence file", edited(g, [](auto& s) {
         s[0].files = {program, later, licence};
         s[0].hidden = 1;
       }),
       "stopped 20 side 0; loaded 0 ; fault 2800-28df"},
      {"the licence file's ID raised above the boot code", edited(g, [](auto& s) { s[0].files[0].id = 0x02; }),
       "stopped 20 side 0; loaded 1 ; fault 2800-28df"},
      {"the boot code lowered below the program's ID", edited(g, [](auto& s) { s[0].boot_file = 0x00; }),
       "licence loaded side 0; loaded 0 ; licence from 0 "},
      {"a boot file inserted", edited(g, [](auto& s) {
         s[0].files.insert(s[0].files.begin() + 1, {0x04, 0x00, "NEW     ", 0x8000, 0, pattern(0x10, 6)});
       }),
       "licence loaded side 0; loaded 0 1 2 ; licence from 0 "},
      {"no boot side at all", edited(g, [](auto& s) { s[0].disk_number = 1; }), "no boot side; loaded "},
      {"the boot side second", edited(g, [](auto& s) { std::swap(s[0], s[1]); }),
       "licence loaded side 1; loaded 0 1 ; licence from 0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(boot_of(c.sides)), c.outcome) << c.name;
}

// The blocks before the files, as the BIOS reads them: their codes and the
// check text, each with its error.
TEST(PowerOn, TheSideBlocksStopTheBootWithTheirErrors) {
  bytes image = fixture::image(game(), true);
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    std::string outcome;
  } cases[] = {
      {"the disk information block's code", 16, 0x00, "stopped 22 side 0; loaded "},
      {"the check text's last byte", 16 + 14, '-', "stopped 21 side 0; loaded "},
      {"the file amount block's code", 16 + 56, 0x03, "stopped 23 side 0; loaded "},
  };
  for (const auto& c : cases) {
    bytes broken = image;
    broken[c.at] = c.value;
    EXPECT_EQ(summary(power_on::boot(disk::decode(broken, true))), c.outcome) << c.name;
  }
}

// A counted file's blocks stop the boot where their codes are wrong, a boot
// file's or another's, and only before a skip; a hidden file is not read.
TEST(PowerOn, AFilesBlockCodesStopTheBootWithTheirErrors) {
  const auto g = game();
  const struct {
    const char* name;
    std::vector<side> sides;
    std::string outcome;
  } cases[] = {
      {"a boot file's data block code", edited(g, [](auto& s) { s[0].files[1].data_code = 0x05; }),
       "stopped 25 side 0; loaded 0 ; at file 1"},
      {"the data block code of a file past the boot code", edited(g, [](auto& s) { s[0].files[2].data_code = 0x07; }),
       "stopped 25 side 0; loaded 0 1 ; at file 2"},
      {"a data block code after the skip", edited(g, [](auto& s) {
         s[0].files.insert(s[0].files.begin() + 1, bypass);
         s[0].files[2].data_code = 0x05;
       }),
       "skipped side 0; loaded 0 1 ; skip 1"},
      {"a hidden file's data block code", edited(g, [](auto& s) {
         s[0].hidden = 1;
         s[0].files[2].data_code = 0x05;
       }),
       "licence loaded side 0; loaded 0 1 ; licence from 0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(boot_of(c.sides)), c.outcome) << c.name;
  // A counted file's header block with a broken code ends the side's
  // files there, and stops the BIOS with error 24 after the files before it.
  const auto broken = edited(g, [](auto& s) { s[0].files[1].header_code = 0x05; });
  EXPECT_EQ(summary(boot_of(broken)), "stopped 24 side 0; loaded 0 ");
  // A file that the image cuts short loads nothing.
  bytes cut = fixture::image({edited(g, [](auto& s) { s[0].files.resize(1); })[0]}, false);
  cut.resize(cut.size() - 65500 + 58 + 17 + 0x70);
  EXPECT_EQ(summary(power_on::boot(disk::decode(cut, false))), "stopped 20 side 0; loaded ; fault 2800-28df");
}

// A side of side and disk number 0 that does not begin with its block's
// code is the boot side only when no other one does.
TEST(PowerOn, ASideOfItsCodeBootsBeforeOneWithout) {
  auto sides = game();
  sides.insert(sides.begin(), sides[1]);
  sides[0].side_number = 0;
  bytes image = fixture::image(sides, false);
  image[0] = 0;
  EXPECT_EQ(power_on::boot_side(disk::decode(image, false)), 1u);
  image[disk::side_size] = 0;
  EXPECT_EQ(power_on::boot_side(disk::decode(image, false)), 0u);
}

// Against a known licence text the bytes count, not only their cover.
TEST(PowerOn, AKnownLicenceTextIsComparedByteForByte) {
  const auto g = game();
  const auto text = boot_of(g).licence_data();
  ASSERT_TRUE(text);
  EXPECT_EQ(summary(boot_of(g, text)), "licence loaded side 0; loaded 0 1 ; licence from 0 ");
  const auto over = edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x28d0, 2, pattern(0x20, 9)}; });
  EXPECT_EQ(summary(boot_of(over, text)), "stopped 20 side 0; loaded 0 1 ; fault 28d0-28df");
  const auto same_bytes = edited(g, [&](auto& s) {
    s[0].files[1] = {0x01, 0x01, "SAME    ", 0x28d0, 2, bytes(text->end() - 0x10, text->end())};
  });
  EXPECT_EQ(summary(boot_of(same_bytes, text)), "licence loaded side 0; loaded 0 1 ; licence from 0 1 ");
}

// Program files load into the CPU's memory: the disk system's RAM, and
// below 2000 only the page 0200-02ff and its mirror; the rest are dummies.
TEST(PowerOn, LoadsBelow2000AreDummiesButForOnePage) {
  auto sides = game();
  sides[0].files[1] = {0x01, 0x01, "LOW     ", 0x0100, 0, pattern(0x1300, 2)};
  const auto o = boot_of(sides);
  EXPECT_FALSE(o.cpu.at(0x01ff));
  EXPECT_EQ(o.cpu.at(0x0200), sides[0].files[1].data[0x100]);
  EXPECT_EQ(o.cpu.from(0x02ff), 1u);
  EXPECT_FALSE(o.cpu.at(0x0300));
  EXPECT_FALSE(o.cpu.at(0x11ff));
  EXPECT_EQ(o.cpu.at(0x1200), sides[0].files[1].data[0x1100]);
  EXPECT_FALSE(o.cpu.at(0x1300));
  EXPECT_FALSE(o.ppu.at(0x0200));
  EXPECT_EQ(o.ppu.at(0x2800), sides[0].files[0].data[0]);
}

}  // namespace
