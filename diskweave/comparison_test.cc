/*
 * Checks the whole text of the comparison report against expected strings. The tests start from
 * the two-sided disk that game() describes, change a copy of it, and pass both through report(),
 * which encodes and decodes them, sums up the new one and compares. Since the full text is
 * compared, a line too many fails a case just as a missing one does. Tests that are not about free
 * room strip those lines with file_lines() first.
 */
#include "diskweave/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <functional>


#include "diskweave/file_match.h"
#include "tests/image_builder.h"

namespace {

using fixture::pattern;
using fixture::edited;
using fixture::side;

// Side a holds two files of number 03 with IDs 03 and 04, so both are dumped as 03.dka and only a
// correct match tells them apart. Their ranges touch without overlapping, c000-c0ff and c100-c1ff,
// and MAIN fills 6000-63ff; the range tests below count on these addresses.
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
  // Number 0a on the second side shows in the reports as 0A.dkb.
  b.files = {{0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(0x200, 5)}};
  return {a, b};
}

// The lines without those that end a side with the room it has left,
// where a test is about the others.
std::string file_lines(std::string lines) {
  // The s is optional so that a room of one byte would be stripped too. Lines of any side letter
  // match, but warnings and file lines do not.
  static const std::regex room("Side .: [0-9]+ bytes? free\\.\n");
  return std::regex_replace(lines, room, "");
}

// Both images go through the encoder and decoder, so the comparison sees the bytes of a real
// image, with counts and block codes as the fixture writes them. The summary is built from the new
// image with the original's sizes, and the fixed name game.fds is what the expected lines repeat.
std::string report(const std::vector<side>& original, const std::vector<side>& now) {
  const disk::image before = disk::decode(fixture::image(original, false), false);
  const disk::image after = disk::decode(fixture::image(now, false), false);
  const weave::merge_summary summary = weave::summary_of(after, disk::fds_form, weave::sizes_in_original(before, after));
  return weave::comparison_report(before, after, summary, "game.fds");
}

// The free room can be checked by hand. Side a has 63598 bytes left once MAIN has grown by 16, so
// 63614 before. Without MAIN it has 64655, which is 1041 more: its 1024 bytes and 17 for its
// blocks. Side b goes from 64913 to 64893 for a new file of 3 bytes, which is 3 and 17 again.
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
                // 0x410 is 1040 bytes, 16 more than 0x400, and 6000 + 410 - 1 gives the end 640f.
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
                // Index 3 is the second file numbered 03. Its data stays as it was, so no line for
                // the free room is expected, and the changes are told in the report's order: ID,
                // load address, type.
                s[0].files[3].id = 0x14;
                s[0].files[3].type = 1;
                s[0].files[3].ram = 0x0100;
              }),
       "Side a, 03.dka: ID 04 now 14; load address c100 now 0100; type 00 now 01.\n"},
      {"a file gone and one new",
       edited(g,
              [](auto& s) {
                // Removing one file and adding another changes the file count of both sides, so
                // each side also gets a disk information line, ahead of its file lines.
                s[0].files.erase(s[0].files.begin() + 1);
                s[1].files.push_back({0x0b, 0x0b, "LEVEL2  ", 0x6200, 0, pattern(3, 6)});
              }),
       "Side a, disk information: file_count 04 now 03.\n"
       "Side a, 01.dka: 1024 bytes in game.fds, not in the new image.\n"
       "Side a: 64655 bytes free.\n"
       "Side b, disk information: file_count 01 now 02.\n"
       "Side b, 0B.dkb: 3 bytes, not in game.fds; loaded at 6200-6202.\n"
       "Side b: 64893 bytes free.\n"},
      {"disk information fields",
       edited(g,
              [](auto& s) {
                s[1].disk_name = "ABD ";
                s[1].boot_file = 0;
                s[1].release = {1, 2, 4};
              }),
       "Side b, disk information: disk_name \"ABC \" now \"ABD \"; boot_file 0f now 00; manufacturing_date "
       "010203 now 010204.\n"},
      {"a side more", edited(g, [](auto& s) { s.push_back(fixture::with_files({})); }), "Side c: not in game.fds.\n"},
      {"a side fewer", edited(g, [](auto& s) { s.pop_back(); }), "Side b of game.fds: not in the new image.\n"},
  };
  // Every case is compared with the same unchanged g as the original.
  for (const auto& c : cases) EXPECT_EQ(report(g, c.now), c.lines) << c.name;
}

// The merge writes each block's code anew: a code that the original held
// otherwise is a byte the new image changed, and told.
TEST(Comparison, EachBlockCodeWrittenAnewIsTold) {
  // Here the original is the edited one and g is the new image, the other way round from the test
  // above: the odd code stands in the original and the usual one replaces it. The codes are no
  // part of a file's contents, so no free room is told.
  const auto g = game();
  const struct {
    const char* name;
    std::vector<side> original;
    std::string lines;
  } cases[] = {
      {"a data block's code", edited(g, [](auto& s) { s[0].files[1].data_code = 0x07; }),
       "Side a, 01.dka: data block code 07 now 04.\n"},
      {"the disk info and file amount blocks' codes",
       edited(g,
              [](auto& s) {
                s[1].disk_info_code = 0x05;
                s[1].file_amount_code = 0x09;
              }),
       "Side b, disk information: block_code 05 now 01; the file amount block's code 09 now 02.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(report(c.original, g), c.lines) << c.name;
}

}  // namespace

namespace {

// Each of the disk information's fields changed alone gives its line, by
// its name, with its old and new value.
TEST(Comparison, EveryDiskInformationFieldThatChangedIsTold) {
  const auto g = game();
  const struct {
    const char* name;
    // Run on a fresh copy of g for each case, so that one edit cannot show up in the next case's
    // line.
    std::function<void(std::vector<side>&)> edit;
    std::string line;
  } cases[] = {
      {"maker", [](auto& s) { s[1].maker = 0x32; }, "maker 31 now 32"},
      {"disk_name", [](auto& s) { s[1].disk_name = "ABD "; }, "disk_name \"ABC \" now \"ABD \""},
      {"version", [](auto& s) { s[1].version = 1; }, "version 00 now 01"},
      {"side_number", [](auto& s) { s[1].side_number = 2; }, "side_number 01 now 02"},
      {"disk_number", [](auto& s) { s[1].disk_number = 1; }, "disk_number 00 now 01"},
      {"error_9", [](auto& s) { s[1].error_9 = 1; }, "error_9 00 now 01"},
      {"error_10", [](auto& s) { s[1].error_10 = 1; }, "error_10 00 now 01"},
      {"boot_file", [](auto& s) { s[1].boot_file = 0; }, "boot_file 0f now 00"},
      {"unknown_5", [](auto& s) { s[1].unknown_5[4] = 0; }, "unknown_5 ffffffffff now ffffffff00"},
      {"manufacturing_date", [](auto& s) { s[1].release[0] = 9; }, "manufacturing_date 010203 now 090203"},
      // The list's [CREATED] holds the country code and two unknown bytes.
      {"country_code", [](auto& s) { s[1].created[0] = 9; }, "country_code 04 now 09"},
      {"unknown_23", [](auto& s) { s[1].created[2] = 9; }, "unknown_23 050600000000000000 now 050900000000000000"},
      {"rewritten_date", [](auto& s) { s[1].unknown_19[7] = 0x62; }, "rewritten_date 000000 now 620000"},
      {"unknown_2f", [](auto& s) { s[1].unknown_19[10] = 1; }, "unknown_2f 0000 now 0100"},
      {"disk_writer_serial", [](auto& s) { s[1].unknown_19[13] = 2; }, "disk_writer_serial 0000 now 0002"},
      {"unknown_33", [](auto& s) { s[1].unknown_19[14] = 3; }, "unknown_33 00 now 03"},
      {"rewrite_count", [](auto& s) { s[1].unknown_19[15] = 0x12; }, "rewrite_count 00 now 12"},
      {"actual_disk_side", [](auto& s) { s[1].unknown_19[16] = 1; }, "actual_disk_side 00 now 01"},
      {"unknown_36", [](auto& s) { s[1].unknown_19[17] = 4; }, "unknown_36 00 now 04"},
      {"price", [](auto& s) { s[1].unknown_19[18] = 7; }, "price 00 now 07"},
      {"file_count", [](auto& s) { s[1].file_count = 3; }, "file_count 01 now 03"},
  };
  // A case for each field of the table the JSON names them by, but the
  // code and the check text, told below.
  std::vector<std::string> named;
  for (const auto& c : cases) named.emplace_back(c.name);
  // Guards the list above: a field added to the table without a case of its own fails here by
  // name. The two names skipped have their own checks, block_code in the test before this one and
  // check_text at the end.
  for (const disk::disk_info_field& field : disk::disk_info_fields) {
    if (field.name == "block_code" || field.name == "check_text") continue;
    EXPECT_NE(std::find(named.begin(), named.end(), std::string(field.name)), named.end()) << field.name;
  }
  for (const auto& c : cases) {
    // The line must be the whole report, which also shows that changing one field makes no other
    // field, file or room line appear.
    EXPECT_EQ(report(g, edited(g, c.edit)), "Side b, disk information: " + c.line + ".\n") << c.name;
  }
  // The check text is no field of the list, but a side the model holds
  // otherwise is told too.
  disk::image before = disk::decode(fixture::image(g, false), false);
  disk::image after = before;
  // The model is edited directly. The check text follows the block code at offset 1, so offset 5
  // is its fifth character, the T of NINTENDO.
  after.sides[1].blocks[5] = 'X';
  const weave::merge_summary summary = weave::summary_of(after, disk::fds_form, weave::sizes_in_original(before, after));
  EXPECT_EQ(weave::comparison_report(before, after, summary, "game.fds"),
            "Side b, disk information: check_text \"*NINTENDO-HVC*\" now \"*NINXENDO-HVC*\".\n");
}

// What a side holds after its files is compared as a file is.
TEST(Comparison, AChangedRestIsTold) {
  // The original holds 40 bytes after the files of side b. The cases flip a bit, shorten the rest
  // and empty it; the last one adds it to a disk that had none.
  const auto g = edited(game(), [](auto& s) { s[1].rest = pattern(40, 9); });
  // A changed rest counts as changed data and brings the line for the free room with it, which
  // file_lines takes out.
  EXPECT_EQ(file_lines(report(g, edited(g, [](auto& s) { s[1].rest[3] ^= 1; }))),
            "Side b, REST.dkb: 40 bytes, changed in 1 of them since game.fds.\n");
  EXPECT_EQ(file_lines(report(g, edited(g, [](auto& s) { s[1].rest.resize(30); }))),
            "Side b, REST.dkb: 30 bytes, 40 bytes in game.fds.\n");
  EXPECT_EQ(file_lines(report(g, edited(g, [](auto& s) { s[1].rest.clear(); }))), "Side b, REST.dkb: 0 bytes, 40 bytes in game.fds.\n");
  EXPECT_EQ(file_lines(report(game(), g)), "Side b, REST.dkb: 40 bytes, 0 bytes in game.fds.\n");
}

// A file that the original does not hold is judged as any other: its range
// against its memory and against its neighbours of its type; an empty one
// has no range, and none shows an address past ffff.
TEST(Comparison, AnAddedFileIsJudgedAsAnyOther) {
  const auto g = game();
  // The file goes at the end of side a, which raises that side's count from 4 to 5 in each case;
  // hence the one count line they share.
  const auto added = [&](fixture::disk_file f) { return edited(g, [&](auto& s) { s[0].files.push_back(f); }); };
  const std::string count = "Side a, disk information: file_count 04 now 05.\n";
  // 0x2000 bytes at c0f0 end at e0ef, past dfff and across both banks, so three warnings follow.
  // 0x10 bytes of type 1 at c000 lie inside the first bank but give none, as the bank has type 0.
  // 0x200 bytes at ff00 would end at 100ff and are shown only up to ffff.
  const struct {
    const char* name;
    fixture::disk_file file;
    std::string lines;
  } cases[] = {
      {"within its memory, over no file", {0x08, 0x08, "NEW     ", 0x8000, 0, pattern(0x100, 7)},
       "Side a, 08.dka: 256 bytes, not in game.fds; loaded at 8000-80ff.\n"},
      {"past dfff and over a bank", {0x08, 0x08, "NEW     ", 0xc0f0, 0, pattern(0x2000, 7)},
       "Side a, 08.dka: 8192 bytes, not in game.fds; loaded at c0f0-e0ef.\n"
       "WARNING! 08.dka now ends at e0ef, past dfff, the end of the memory it loads into.\n"
       "WARNING! 08.dka now reaches into the range of 03.dka (c000-c0ff).\n"
       "WARNING! 08.dka now reaches into the range of 03.dka (c100-c1ff).\n"},
      {"over a file of another type", {0x08, 0x08, "NEW     ", 0xc000, 1, pattern(0x10, 7)},
       "Side a, 08.dka: 16 bytes, not in game.fds; loaded at c000-c00f.\n"},
      {"past ffff", {0x08, 0x08, "NEW     ", 0xff00, 0, pattern(0x200, 7)},
       "Side a, 08.dka: 512 bytes, not in game.fds; loaded at ff00-ffff, runs past ffff.\n"
       "WARNING! 08.dka now runs past ffff, the end of the address space.\n"},
      {"empty", {0x08, 0x08, "NEW     ", 0x6000, 0, bytes{}}, "Side a, 08.dka: 0 bytes, not in game.fds.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_lines(report(g, added(c.file))), count + c.lines) << c.name;
  // A file that grew into an added one names it.
  const auto both = added({0x08, 0x08, "NEW     ", 0x6400, 0, pattern(0x10, 7)});
  // The added file is in both images here. MAIN ended at 63ff, just below it, and now ends at
  // 640f, so the overlap comes from the growth alone; the warning gives the range of the file
  // reached into.
  EXPECT_EQ(file_lines(report(both, edited(both, [](auto& s) { s[0].files[1].data.resize(0x410); }))),
            "Side a, 01.dka: 1040 bytes, 16 more than in game.fds; loaded at 6000-640f.\n"
            "WARNING! 01.dka now reaches into the range of 08.dka (6400-640f).\n");
}

// A file emptied shows no range; one moved past ffff shows none above it.
TEST(Comparison, NoRangeOfAnEmptyFileAndNoAddressPastFfff) {
  const auto g = game();
  // 512 bytes become none, so the size change is told without a "loaded at".
  EXPECT_EQ(file_lines(report(g, edited(g, [](auto& s) { s[1].files[0].data.clear(); }))),
            "Side b, 0A.dkb: 0 bytes, 512 fewer than in game.fds.\n");
  // 0xa100 is 41216 bytes, 40704 more than 512. From 6000 they would end at 100ff, so the range
  // stops at ffff and says that it runs past.
  EXPECT_EQ(file_lines(report(g, edited(g, [](auto& s) { s[1].files[0].data.resize(0xa100); }))),
            "Side b, 0A.dkb: 41216 bytes, 40704 more than in game.fds; loaded at 6000-ffff, runs past ffff.\n"
            "WARNING! 0A.dkb now runs past ffff, the end of the address space.\n");
}

}  // namespace
