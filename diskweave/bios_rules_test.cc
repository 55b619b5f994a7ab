/*
 * Runs the power-on and disk ID rules on pairs of disk images and compares the whole returned
 * text, so a missing line, an extra one or a changed order fails a case. A case starts from a
 * small two-side model, edits a copy of it, and has both models encoded to image bytes and decoded
 * again before they are judged. The licence bytes here are a plain pattern: the new image is
 * judged against the bytes that the original loads, so the real text is not needed. Most cases sit
 * in tables, with the expected lines beside the edit that causes them.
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
  // The boot code: counted files whose ID is at most this are loaded at power-on. With 01,
  // KYODAKU- (ID 00) and MAIN (ID 01) load, and LATER (ID 05) does not.
  a.boot_file = 0x01;
  // The fields are file number, ID, name, load address, type and data. The number gives the dump
  // name and pairs a file with its original; the ID decides whether it boots. Type 0 goes into the
  // CPU's memory, 1 and 2 into the PPU's. The first file's e0 bytes at 2800 end exactly at 28df,
  // the last address that the licence test reads, so one byte fewer already fails it.
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x100, 2)},
      {0x02, 0x05, "LATER   ", 0x7000, 0, pattern(0x100, 3)},
  };
  side b;
  // Side number 1 keeps this side out of the power-on test, so an edit to its disk ID gives the
  // disk ID line alone.
  b.side_number = 1;
  b.files = {{0x00, 0x00, "LEVEL   ", 0x6000, 0, pattern(0x40, 4)}};
  // The order gives the letters: the boot side is side a, the other side b.
  return {a, b};
}

// Takes both models through encoding and decoding, so the rules see what a real image would give
// them, with counts and block codes read back from bytes. The name given here is the one that the
// expected lines quote for the original.
std::string warnings(const std::vector<side>& original, const std::vector<side>& now) {
  return weave::bios_warnings(disk::decode(fixture::image(original, true), true),
                              disk::decode(fixture::image(now, true), true), "game.fds");
}

// The line for a licence file that still loads into the PPU's memory at its old address but leaves
// other bytes, or too few, in 2800-28df. A file that moved, or is no longer loaded, gets the "no
// longer loads" line with its reason instead.
const std::string licence_warning =
    "WARNING! Side a no longer holds game.fds's licence data at 2800-28df (00.dka, KYODAKU-): the BIOS stops with "
    "error 20 at power-on.\n";

// Each test at the edge where it starts to fail, and just inside it.
TEST(BiosRules, EachWarningAtItsEdge) {
  const auto g = game();
  // Every case here is compared with the unedited game(). The edges come in pairs: df bytes leave
  // 28df unwritten and fail, while e1 bytes run on to 28e0, outside the tested range, and pass;
  // one byte at 28df overwrites licence data, one at 27ff does not. The side number case expects a
  // single line, because the power-on rule stays silent when the old boot side is still in the
  // image under another number.
  const struct {
    const char* name;
    std::vector<side> now;
    std::string lines;
  } cases[] = {
      {"unchanged", g, ""},
      {"the licence file's last byte edited", edited(g, [](auto& s) { s[0].files[0].data[0xdf] ^= 1; }),
       licence_warning},
      {"the licence file one byte short", edited(g, [](auto& s) { s[0].files[0].data.resize(0xdf); }), licence_warning},
      {"the licence file one byte longer", edited(g, [](auto& s) { s[0].files[0].data.push_back(0); }), ""},
      {"the licence file's ID at the boot code", edited(g, [](auto& s) { s[0].files[0].id = 0x01; }), ""},
      {"the licence file's ID past the boot code", edited(g, [](auto& s) { s[0].files[0].id = 0x02; }),
       "WARNING! Side a no longer loads game.fds's licence data at 2800-28df from 00.dka (KYODAKU-): its ID 02 is "
       "above the boot code 01; the BIOS stops with error 20 at power-on.\n"},
      {"the boot code at the file's ID", edited(g, [](auto& s) { s[0].boot_file = 0x05; }),
       "Side a now loads 02.dka (LATER) at power-on: its ID 05 is at most the boot code 05.\n"},
      {"the boot code below the program's ID", edited(g, [](auto& s) { s[0].boot_file = 0x00; }),
       "Side a no longer loads 01.dka (MAIN) at power-on: its ID 01 is above the boot code 00.\n"},
      {"a later boot file over the licence data",
       edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x28df, 2, bytes{0x55}}; }),
       "WARNING! Side a's 01.dka (OVER; MAIN in game.fds) now loads over game.fds's licence data at 28df-28df: the "
       "BIOS stops with error 20 at power-on.\n"},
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
  // Changes the byte that lands at 2800, and relies on the licence file being the first of side a,
  // which holds for every original below.
  const auto broken_licence = [](auto& s) { s[0].files[0].data[0] ^= 1; };
  // The first two originals stop with error 20 before and after the edit, so both ends are alike
  // and nothing is told. The last two boot through the same skip file both times, so the licence
  // bytes are never tested. The registers' range is met at both ends: 3fff is its last address,
  // and 101 bytes from 1f00 reach 2000 with their last one.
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
    const auto original =
        edited(game(), [&](auto& s) { s[0].files[1] = {0x01, 0x01, "PROGRAM ", address, 0, pattern(0x100, 5)}; });
    // A failure prints the address in decimal: 7935 is 1eff and 16384 is 4000.
    EXPECT_EQ(warnings(original, edited(original, broken_licence)), licence_warning) << address;
  }
}

}  // namespace

namespace {

// These three repeat the files of game() value for value, so that a case can put them in another
// order or leave one out. Keep the two in step: some cases set a list built from these beside
// game() itself, and a difference would show up as a change of the boot.
const fixture::disk_file licence{0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)};
const fixture::disk_file program{0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x100, 2)};
const fixture::disk_file later{0x02, 0x05, "LATER   ", 0x7000, 0, pattern(0x100, 3)};
// Type 0 at 2000 writes into the PPU's registers, which cuts the boot short. Its ID 01 is just
// within the boot code, and its number 04 is used by no other file here, so inserting it never
// disturbs the matching by number. Its two bytes give the ranges such as 6000-6001 in the expected
// lines.
const fixture::disk_file bypass{0x04, 0x01, "BYPASS  ", 0x2000, 0, bytes{0x90, 0x00}};

// A disk that skips the licence check, as unlicensed ones do: 04.dka
// writes into the PPU's registers at 2000.
std::vector<side> skipping() {
  // There is no licence file at all, so once the skip fails the boot ends in error 20, and with no
  // licence data in the original to compare, the skip's warning stands alone. The cases below edit
  // the skip file by its place, files[1].
  return edited(game(), [](auto& s) { s[0].files = {program, bypass, later}; });
}

const std::string stops_20 = "the BIOS stops with error 20 at power-on.\n";

// The original and the new image side by side, each pair as an edit makes
// it: a warning where the original boots and the new one stops, a plain
// line where both boot otherwise, nothing where both end alike.
TEST(BiosRules, ThePowerOnOfTheOriginalBesideTheNewImage) {
  const auto g = game();
  const auto sk = skipping();
  // Splits the licence at 2870: the first 70 bytes keep number 00, the rest become file 03 with
  // type 1, which also loads into the PPU's memory. Together they leave the same bytes as the
  // single file, so merging them back still boots, and the line only tells that 03.dka is gone.
  fixture::disk_file first_half = licence;
  first_half.data.resize(0x70);
  const fixture::disk_file second_half{0x03, 0x00, "KYODAKU2", 0x2870, 1,
                                       bytes(licence.data.begin() + 0x70, licence.data.end())};
  const auto split = edited(g, [&](auto& s) { s[0].files = {first_half, second_half, program}; });
  // Erasing the first file leaves MAIN at index 0 and LATER at index 1; the original then stops
  // with error 20, and the cases below index it that way.
  const auto no_licence = edited(g, [](auto& s) { s[0].files.erase(s[0].files.begin()); });
  // Both sides of a pair vary here, since the text depends on how the original ended as well. When
  // a byte of the merged licence differs at 2880, the original's byte came from 03.dka but the new
  // one comes from 00.dka, so the line says that 00.dka loads over it. A broken data block code
  // stops the boot even in LATER, which has an ID past the boot code.
  const struct {
    const char* name;
    std::vector<side> original;
    std::vector<side> now;
    std::string lines;
  } cases[] = {
      {"the skip moved out of the PPU's registers", sk, edited(sk, [](auto& s) { s[0].files[1].ram = 0x6000; }),
       "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence check: it now loads at "
       "6000-6001 in the CPU's memory; " + stops_20},
      {"the skip file made a character file", sk, edited(sk, [](auto& s) { s[0].files[1].type = 1; }),
       "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence check: it now loads at "
       "2000-2001 in the PPU's memory; " + stops_20},
      {"the skip file removed", sk, edited(sk, [](auto& s) { s[0].files.erase(s[0].files.begin() + 1); }),
       "WARNING! Side a's 04.dka (BYPASS) of game.fds no longer cuts the boot short before the licence check: it is "
       "not in the new image; " + stops_20},
      {"the skip file past the count", sk, edited(sk, [](auto& s) {
         // The hidden count covers files from the end of the list, so the skip file has to become
         // the last one before it can be put past the count.
         std::swap(s[0].files[1], s[0].files[2]);
         s[0].hidden = 1;
       }),
       "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence check: it is past the "
       "file count; " + stops_20},
      {"the skip file's ID raised", sk, edited(sk, [](auto& s) { s[0].files[1].id = 0x02; }),
       "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence check: its ID 02 is above "
       "the boot code 01; " + stops_20},
      {"the skip file renamed and moved", sk, edited(sk, [](auto& s) {
         // The number stays 04, so the file is still matched to the original's, and the line shows
         // both names in one parenthesis.
         s[0].files[1].name = "LOADER  ";
         s[0].files[1].ram = 0x8000;
       }),
       "WARNING! Side a's 04.dka (LOADER; BYPASS in game.fds) no longer cuts the boot short before the licence "
       "check: it now loads at 8000-8001 in the CPU's memory; " + stops_20},
      {"the skip given while the licence changes", g, edited(g, [](auto& s) {
         // The licence byte is changed on purpose: the skip file, added at the end, still cuts the
         // boot short before the test, so no licence warning may appear.
         s[0].files[0].data[5] ^= 1;
         s[0].files.push_back(bypass);
       }),
       "Side a now skips the licence check at power-on: 04.dka (BYPASS) cuts the boot short before the licence "
       "check.\n"},
      {"the skip given before the licence file", g,
       edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin(), bypass); }),
       "Side a now skips the licence check at power-on: 04.dka (BYPASS) cuts the boot short before the licence "
       "check.\n"
       "Side a no longer loads 00.dka (KYODAKU-) at power-on: 04.dka (BYPASS) cuts the boot short before it.\n"
       "Side a no longer loads 01.dka (MAIN) at power-on: 04.dka (BYPASS) cuts the boot short before it.\n"},
      {"the skip after the licence moved away, the licence kept",
       edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin() + 1, bypass); }),
       edited(g, [](auto& s) {
         s[0].files.insert(s[0].files.begin() + 1, bypass);
         // After the insertion files[1] is the skip file, now moved to ordinary memory. The
         // licence is then tested and passes, and MAIN, which the skip used to keep from loading,
         // is told as newly loaded.
         s[0].files[1].ram = 0x6100;
       }),
       "Side a no longer skips the licence check at power-on with 04.dka (BYPASS): it now loads at 6100-6101 in the "
       "CPU's memory; 00.dka (KYODAKU-) loads the licence data at 2800-28df.\n"
       "Side a now loads 01.dka (MAIN) at power-on: the boot is no longer cut short before it.\n"},
      {"the skip after the licence moved away, the licence changed",
       edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin() + 1, bypass); }),
       edited(g, [](auto& s) {
         s[0].files.insert(s[0].files.begin() + 1, bypass);
         s[0].files[1].ram = 0x6100;
         // The original loaded its licence file before the skip, so its bytes are known although
         // they were never tested. Both causes are therefore told, the skip first.
         s[0].files[0].data[0] ^= 1;
       }),
       "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence check: it now loads at "
       "6100-6101 in the CPU's memory; " + stops_20 + licence_warning},
      {"the licence from a name table file to a character file", g,
       edited(g, [](auto& s) { s[0].files[0].type = 1; }), ""},
      {"the licence from a character file to a name table file", edited(g, [](auto& s) { s[0].files[0].type = 1; }),
       g, ""},
      {"the licence file made a program file: now a skip", g, edited(g, [](auto& s) { s[0].files[0].type = 0; }),
       "Side a now skips the licence check at power-on: 00.dka (KYODAKU-) cuts the boot short before the licence "
       "check.\n"
       "Side a no longer loads 01.dka (MAIN) at power-on: 00.dka (KYODAKU-) cuts the boot short before it.\n"},
      {"a licence split over two files, its second half edited", split,
       edited(split, [](auto& s) { s[0].files[1].data[0x6f] ^= 1; }),
       "WARNING! Side a no longer holds game.fds's licence data at 2800-28df (03.dka, KYODAKU2): " + stops_20},
      {"a licence split over two files, its second half removed", split,
       edited(split, [](auto& s) { s[0].files.erase(s[0].files.begin() + 1); }),
       "WARNING! Side a no longer loads game.fds's licence data at 2800-28df from 03.dka (KYODAKU2) of game.fds: it "
       "is not in the new image; " + stops_20},
      {"a licence split over two files, merged into one", split, g,
       "Side a no longer loads 03.dka (KYODAKU2) at power-on: it is not in the new image.\n"},
      {"a licence split over two files, merged into one of other bytes", split,
       edited(g, [](auto& s) { s[0].files[0].data[0x80] ^= 1; }),
       "WARNING! Side a's 00.dka (KYODAKU-) now loads over game.fds's licence data at 2880-2880: " + stops_20},
      {"the licence moved", g, edited(g, [](auto& s) { s[0].files[0].ram = 0x2900; }),
       "WARNING! Side a no longer loads game.fds's licence data at 2800-28df from 00.dka (KYODAKU-): it now loads at "
       "2900-29df in the PPU's memory; " + stops_20},
      {"the licence file past the count", edited(g, [](auto& s) { s[0].files = {program, licence}; }),
       edited(g, [](auto& s) {
         // LATER is left out so that the licence file comes last and a hidden count of 1 falls on
         // it.
         s[0].files = {program, licence};
         s[0].hidden = 1;
       }),
       "WARNING! Side a no longer loads game.fds's licence data at 2800-28df from 00.dka (KYODAKU-): it is past the "
       "file count; " + stops_20},
      {"a boot file past the count", edited(g, [](auto& s) { s[0].files = {licence, later, program}; }),
       edited(g, [](auto& s) {
         // MAIN is put last for the same reason; LATER before it stays counted but does not boot.
         s[0].files = {licence, later, program};
         s[0].hidden = 1;
       }),
       "Side a no longer loads 01.dka (MAIN) at power-on: it is past the file count.\n"},
      {"a boot file counted again",
       edited(g, [](auto& s) {
         s[0].files = {licence, later, program};
         s[0].hidden = 1;
       }),
       edited(g, [](auto& s) { s[0].files = {licence, later, program}; }),
       "Side a now loads 01.dka (MAIN) at power-on: it is now within the file count.\n"},
      {"the count lowered past files that do not boot", g, edited(g, [](auto& s) { s[0].hidden = 1; }), ""},
      {"a boot file's ID raised", g, edited(g, [](auto& s) { s[0].files[1].id = 0x03; }),
       "Side a no longer loads 01.dka (MAIN) at power-on: its ID 03 is above the boot code 01.\n"},
      {"a boot file removed", g, edited(g, [](auto& s) { s[0].files.erase(s[0].files.begin() + 1); }),
       "Side a no longer loads 01.dka (MAIN) at power-on: it is not in the new image.\n"},
      {"a file that never booted removed", g, edited(g, [](auto& s) { s[0].files.pop_back(); }), ""},
      {"a boot file inserted", g, edited(g, [](auto& s) {
         // The number 06 is new to the side, so the file has no match in the original and is
         // explained by its ID alone.
         s[0].files.insert(s[0].files.begin() + 1, {0x06, 0x00, "NEW     ", 0x8000, 0, pattern(0x10, 6)});
       }),
       "Side a now loads 06.dka (NEW) at power-on: its ID 00 is at most the boot code 01.\n"},
      {"a data block's code broken", g, edited(g, [](auto& s) { s[0].files[2].data_code = 0x05; }),
       "WARNING! Side a's 02.dka (LATER) now has 05 for its file data block's code 04: the BIOS stops with error 25 "
       "at power-on.\n"},
      {"a counted file's header block code broken", g, edited(g, [](auto& s) { s[0].files[1].header_code = 0x05; }),
       "WARNING! Side a now has 05 for the file header block's code 03 of its counted file 2: the BIOS stops with "
       "error 24 at power-on.\n"},
      {"both stop alike", no_licence, edited(no_licence, [](auto& s) { s[0].files[0].id = 0; }), ""},
      {"the original stops, the new image boots", no_licence,
       edited(no_licence, [](auto& s) { s[0].files.push_back(bypass); }),
       "Side a now boots at power-on: 04.dka (BYPASS) cuts the boot short before the licence check, where game.fds "
       "stops with error 20.\n"},
      {"the original stops, the new image stops otherwise", no_licence,
       edited(no_licence, [](auto& s) { s[0].files[0].data_code = 0x00; }),
       "Side a now stops with error 25 at power-on, where game.fds stops with error 20.\n"},
      {"the boot side gone", edited(g, [](auto& s) { std::swap(s[0], s[1]); }),
       edited(g, [](auto& s) {
         // The swap makes the boot side the second one, side b, in both images; removing the last
         // side then takes it away. The disk ID rule compares just the sides that both images
         // have, so it adds nothing.
         std::swap(s[0], s[1]);
         s.pop_back();
       }),
       "WARNING! The new image holds no side 0 of disk 0, which side b of game.fds is: the BIOS boots none at "
       "power-on.\n"},
      {"the boot side's number changed: the disk ID's line tells it", g,
       edited(g, [](auto& s) { s[0].side_number = 1; }),
       "WARNING! Side a's side number is now 01, 00 in game.fds: a game that checks it stops with error 07; the "
       "BIOS no longer boots it at power-on.\n"},
      {"no boot side in either", edited(g, [](auto& s) { s[0].disk_number = 2; }),
       edited(g, [](auto& s) {
         // Disk number 2 in both images leaves no side to boot in either, so the removed file is
         // no change at power-on.
         s[0].disk_number = 2;
         s[0].files.pop_back();
       }),
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(warnings(c.original, c.now), c.lines) << c.name;
}

}  // namespace

namespace {

// An original cut inside its boot side's files was not judged at power-on:
// the new image's boot is told against "ends before the BIOS's reading".
TEST(BiosRules, AnOriginalCutShortIsNotJudgedFromItsPadding) {
  const auto g = game();
  bytes cut = fixture::image(g, true);
  // The 16-byte header of the image, then 58 bytes for the disk information block (56) and the
  // file amount block (2), then 17 for the file header block (16) and the data block's code (1),
  // then 70 hex of the licence file's e0 bytes: 203 bytes in all. The sum holds because the
  // licence file is the first on side a.
  cut.resize(16 + 58 + 17 + 0x70);  // inside the licence file's data
  EXPECT_EQ(weave::bios_warnings(disk::decode(cut, true), disk::decode(fixture::image(g, true), true), "game.fds"),
            "Side a now boots at power-on: 00.dka (KYODAKU-) loads the licence data at 2800-28df, where game.fds ends "
            "before the BIOS's reading of the side does.\n");
}

}  // namespace
