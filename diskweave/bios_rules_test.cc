/*
 * Tests the BIOS warnings as whole texts. Sides are described in memory, edited, built into images
 * and decoded, and the text for the pair is matched exactly, so a missing, extra or reordered line
 * fails. The first test edits only the new image; the second starts from originals that the
 * licence rule passes over, then tries addresses next to the PPU's registers, where the rule
 * applies again.
 */
#include "diskweave/bios_rules.h"

#include <gtest/gtest.h>


#include "tests/image_builder.h"

namespace {

using fixture::pattern;
using fixture::edited;
using fixture::side;

// A boot side as games have it: the licence file at 2800, a program, a
// file past the boot code; and a second side.
std::vector<side> game() {
  side a;
  a.boot_file = 0x01;
  // Each entry gives the file's number, ID, name, load address, type and data. The licence file's
  // e0 bytes end at 2800 + e0 - 1 = 28df, the last byte compared. With boot code 01, IDs 00 and 01
  // load and 05 does not.
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x100, 2)},
      {0x02, 0x05, "LATER   ", 0x7000, 0, pattern(0x100, 3)},
  };
  side b;
  b.side_number = 1;
  b.files = {{0x00, 0x00, "LEVEL   ", 0x6000, 0, pattern(0x40, 4)}};
  return {a, b};
}

std::string warnings(const std::vector<side>& original, const std::vector<side>& now) {
  return weave::bios_warnings(disk::decode(fixture::image(original, true), true),
                              disk::decode(fixture::image(now, true), true), "game.fds");
}

// The file named is the original's, so the text is the same whether its bytes changed, ran short
// or were loaded over.
const std::string licence_warning =
    "WARNING! Side a no longer holds game.fds's licence data at 2800-28df (00.dka, KYODAKU-): the BIOS stops with "
    "error 20 at power-on.\n";

// Each test at the edge where it starts to fail, and just inside it.
TEST(BiosRules, EachWarningAtItsEdge) {
  const auto g = game();
  const struct {
    const char* name;
    std::vector<side> now;
    // The licence rule runs first, so its line stands before a boot file line. Cutting the file to
    // df bytes leaves 28df unfilled; an extra byte lands at 28e0, outside the range. One byte
    // loaded later at 28df replaces the licence's last, while one at 27ff misses it. With side a's
    // side number at 1 no boot side is left, so the disk ID line stands alone.
    std::string lines;
  } cases[] = {
      {"unchanged", g, ""},
      {"the licence file's last byte edited", edited(g, [](auto& s) { s[0].files[0].data[0xdf] ^= 1; }),
       licence_warning},
      {"the licence file one byte short", edited(g, [](auto& s) { s[0].files[0].data.resize(0xdf); }), licence_warning},
      {"the licence file one byte longer", edited(g, [](auto& s) { s[0].files[0].data.push_back(0); }), ""},
      {"the licence file's ID at the boot code", edited(g, [](auto& s) { s[0].files[0].id = 0x01; }), ""},
      {"the licence file's ID past the boot code", edited(g, [](auto& s) { s[0].files[0].id = 0x02; }),
       licence_warning +
           "Side a no longer loads 00.dka (KYODAKU-) at power-on: its ID 02 is above the boot code 01.\n"},
      {"the boot code at the file's ID", edited(g, [](auto& s) { s[0].boot_file = 0x05; }),
       "Side a now loads 02.dka (LATER) at power-on: its ID 05 is at most the boot code 05.\n"},
      {"the boot code below the program's ID", edited(g, [](auto& s) { s[0].boot_file = 0x00; }),
       "Side a no longer loads 01.dka (MAIN) at power-on: its ID 01 is above the boot code 00.\n"},
      {"a later boot file over the licence data",
       edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x28df, 2, bytes{0x55}}; }),
       licence_warning},
      {"a later boot file ending before it",
       edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x27ff, 2, bytes{0x55}}; }), ""},
      {"the licensee code", edited(g, [](auto& s) { s[1].maker = 0x32; }),
       "WARNING! Side b's licensee code is now 32, 31 in game.fds: a game that checks it stops with error 04.\n"},
      {"the game name", edited(g, [](auto& s) { s[1].disk_name = "ABD "; }),
       "WARNING! Side b's game name and type is now 41424420, 41424320 in game.fds: a game that checks it stops "
       "with error 05.\n"},
      {"the disk type", edited(g, [](auto& s) { s[1].error_9 = 1; }),
       "WARNING! Side b's disk type is now 01, 00 in game.fds: a game that checks it stops with error 09.\n"},
      {"the byte after it", edited(g, [](auto& s) { s[1].error_10 = 1; }),
       "WARNING! Side b's byte after the disk type is now 01, 00 in game.fds: a game that checks it stops with "
       "error 10.\n"},
      {"the boot side's side number", edited(g, [](auto& s) { s[0].side_number = 1; }),
       "WARNING! Side a's side number is now 01, 00 in game.fds: a game that checks it stops with error 07; the "
       "BIOS no longer boots it at power-on.\n"},
      {"another side's disk number", edited(g, [](auto& s) { s[1].disk_number = 1; }),
       "WARNING! Side b's disk number is now 01, 00 in game.fds: a game that checks it stops with error 08.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(warnings(g, c.now), c.lines) << c.name;
}

// An original that already failed the licence test, or bypassed it, gives
// no licence warning, whatever the edit did to 2800-28df.
TEST(BiosRules, OriginalThatFailsOrBypassesTheLicenceTestGivesNoWarning) {
  // Flips the byte at 2800, which changes the licence data wherever that file still loads.
  const auto broken_licence = [](auto& s) { s[0].files[0].data[0] ^= 1; };
  // The first two originals leave 2800-28df unfilled, in part or whole. The other two set the
  // bypass: one byte at 3fff touches the last register address, and 101 hex bytes from 1f00 end at
  // 2000, the first.
  const struct {
    const char* name;
    std::vector<side> original;
  } cases[] = {
      {"licence data one byte short", edited(game(), [](auto& s) { s[0].files[0].data.resize(0xdf); })},
      {"licence file past the boot code", edited(game(), [](auto& s) { s[0].files[0].id = 0x03; })},
      {"a program file into the PPU's registers, at 3fff",
       edited(game(), [](auto& s) { s[0].files[1] = {0x01, 0x01, "BYPASS  ", 0x3fff, 0, bytes{0x90}}; })},
      {"a program file reaching 2000 from below",
       edited(game(), [](auto& s) { s[0].files[1] = {0x01, 0x01, "BYPASS  ", 0x1f00, 0, pattern(0x101, 5)}; })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warnings(c.original, edited(c.original, broken_licence)), "") << c.name;
  }
  // Just outside the registers, the check is made.
  for (const std::uint16_t address : {std::uint16_t{0x4000}, std::uint16_t{0x1eff}}) {
    // 100 hex bytes from 1eff end at 1ffe, and 4000 is one past the registers, so neither sets the
    // bypass and the flipped byte is reported.
    const auto original =
        edited(game(), [&](auto& s) { s[0].files[1] = {0x01, 0x01, "PROGRAM ", address, 0, pattern(0x100, 5)}; });
    EXPECT_EQ(warnings(original, edited(original, broken_licence)), licence_warning) << address;
  }
}

}  // namespace
