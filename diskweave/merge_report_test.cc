// The merge's reports after the image, on images split and merged in
// memory: what an edit of the dump files changed, and the loaders' rules
// that the new image breaks.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using fixture::disk_file;
using fixture::numbered_file;
using fixture::pattern;
using fixture::side;
using fixture::with_files;

// A merge that succeeds prints the banner, then its report lines, then the success text. The tests
// compare the whole console, so an unexpected line fails them.
const std::string& banner = fixture::weave_banner;
const std::string& success = fixture::weave_success;

// What one merge left behind; `output` stays empty when the merge wrote no file of the asked name.
struct merged {
  int status;
  std::string console;
  bytes output;
};

// Splits the image in memory, lets `edit` change the folder, merges.
merged split_and_merge(const bytes& image, const std::string& image_name,
                       const std::function<void(files::memory_file_system&)>& edit, const std::string& output = "new.fds") {
  files::memory_file_system fs;
  fs.contents[image_name] = image;
  // The console's input is the answer to the prompt: the image's name and a line end.
  console::memory_console carve_con(image_name + "\n");
  EXPECT_EQ(carve::run(fs, carve_con), 0) << carve_con.output;
  // The edit has to come between the two runs: the split has written the list with the old sizes,
  // and the merge has not yet read the dump files.
  edit(fs);
  console::memory_console con(output + "\n");
  // Initialisers in braces are evaluated from left to right, so the merge has run before its
  // console output is copied. Reading con.output first would give an empty text.
  merged result{weave::run(fs, con), con.output, {}};
  // A merge that stopped may have left no output, and `at` would throw for a missing name.
  if (fs.contents.count(output)) result.output = fs.contents.at(output);
  return result;
}

// A disk as games have it: a licence screen, a program, its characters,
// banks loaded high in the disk system's RAM, a file loaded over the PPU's
// registers, and an overlay pair, the second of them hidden; on side b a
// level.
std::vector<side> game_sides() {
  side a;
  // The banks touch: BANK1 fills c000-cfff, BANK2 d000-d7ff and BANK3 d800-deff, so a bank that
  // grows by one byte reaches into the next or leaves a small gap. BANK3 stands before BANK2, so
  // neighbours in memory are not neighbours in the list. PPUREG covers 2ff0-300f, and both
  // overlays cover 7000-73ff.
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x800, 2)},
      {0x02, 0x02, "CHR     ", 0x0000, 1, pattern(0x2000, 3)},
      {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)},
      {0x04, 0x04, "BANK3   ", 0xd800, 0, pattern(0x700, 5)},
      {0x05, 0x05, "BANK2   ", 0xd000, 0, pattern(0x800, 6)},
      {0x06, 0x06, "PPUREG  ", 0x2ff0, 2, pattern(0x20, 7)},
      {0x07, 0x07, "OVL1    ", 0x7000, 0, pattern(0x400, 8)},
      {0x08, 0x08, "OVL2    ", 0x7000, 0, pattern(0x400, 9)},
  };
  // Marks the last file, OVL2, as hidden; the reports must treat it like a counted one.
  a.hidden = 1;
  side b;
  b.side_number = 1;
  b.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(0x400, 10)},
  };
  return {a, b};
}

TEST(MergeReport, LinesOfEachEditOfOneDisk) {
  // Free bytes follow from the unedited sides. Side a's blocks take 58 + 9 * 17 + 20480 = 20691
  // bytes, which leaves 44809 of 65500; 1024 bytes more in 01.dka leave 43785. Side b starts with
  // 64160 free. Ranges follow from address and size: 4200 bytes at c000 end at d067.
  const struct {
    const char* name;
    std::map<std::string, std::size_t> sizes;  // the dump files edited, to these sizes
    // A warning stands just for what the edit brought about: PPUREG and the overlays crossed a
    // limit or each other before, so their growth gets no warning.
    std::string lines;
  } cases[] = {
      {"unchanged", {}, ""},
      {"grown within its memory", {{"01.dka", 0xc00}},
       "Side a, 01.dka: 3072 bytes, 1024 more than at the split; loaded at 6000-6bff.\n"
       "Side a: 43785 bytes free.\n"},
      {"grown past its memory", {{"04.dka", 0x900}},
       "Side a, 04.dka: 2304 bytes, 512 more than at the split; loaded at d800-e0ff.\n"
       "WARNING! 04.dka now ends at e0ff, past dfff, the end of the memory it loads into.\n"
       "Side a: 44297 bytes free.\n"},
      {"shrunk", {{"02.dka", 0x1000}},
       "Side a, 02.dka: 4096 bytes, 4096 fewer than at the split; loaded at 0000-0fff.\nSide a: 48905 bytes free.\n"},
      {"grown into a neighbour's range", {{"03.dka", 4200}},
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
       "WARNING! 03.dka now reaches into the range of 05.dka (d000-d7ff).\n"
       "Side a: 44705 bytes free.\n"},
      {"already past its memory at the split", {{"06.dka", 0x30}},
       "Side a, 06.dka: 48 bytes, 16 more than at the split; loaded at 2ff0-301f.\nSide a: 44793 bytes free.\n"},
      {"the hidden one of an overlay pair grown", {{"08.dka", 0x500}},
       "Side a, 08.dka: 1280 bytes, 256 more than at the split; loaded at 7000-74ff.\nSide a: 44553 bytes free.\n"},
      {"emptied", {{"0A.dkb", 0}},
       "Side b, 0A.dkb: 0 bytes, 1024 fewer than at the split.\nSide b: 65184 bytes free.\n"},
      {"edits on both sides, in the list's order",
       {{"0A.dkb", 980}, {"05.dka", 0x900}, {"03.dka", 4200}, {"00.dka", 0xe0}},
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
       "WARNING! 03.dka now reaches into the range of 05.dka (d000-d8ff).\n"
       "Side a, 05.dka: 2304 bytes, 256 more than at the split; loaded at d000-d8ff.\n"
       "WARNING! 05.dka now reaches into the range of 04.dka (d800-deff).\n"
       "Side a: 44449 bytes free.\n"
       "Side b, 0A.dkb: 980 bytes, 44 fewer than at the split; loaded at 6000-63d3.\n"
       "Side b: 64204 bytes free.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same edit is made on this copy of the sides, from which the expected image is built.
    std::vector<side> edited = game_sides();
    const auto result = split_and_merge(fixture::image(game_sides(), true), "game.fds", [&](files::memory_file_system& fs) {
      for (const auto& [name, size] : c.sizes) {
        // The sixth character of a dump name is its side's letter: 03.dka gives 0 and 0A.dkb gives
        // 1.
        const std::size_t side_index = static_cast<std::size_t>(name[5] - 'a');
        // The first two characters are the file's number in hex, so 0A is 10.
        const int number = std::stoi(name.substr(0, 2), nullptr, 16);
        for (disk_file& f : edited[side_index].files) {
          if (f.number == number) f.data = pattern(size, static_cast<std::uint8_t>(0x40 + number));
        }
        // Size and seed must match those given to the copy above, or the images would differ. The
        // seed also changes the content of 00.dka, which keeps its size of 0xe0 and so gets no
        // line: the report goes by size alone.
        fs.contents[name] = pattern(size, static_cast<std::uint8_t>(0x40 + number));
      }
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.lines + success);
    EXPECT_TRUE(result.output == fixture::image(edited, true));
  }
}

TEST(MergeReport, SizeAtTheSplitThatIsNoNumberGivesNoLineAndNoError) {
  const auto result = split_and_merge(fixture::image(game_sides(), true), "game.fds", [](files::memory_file_system& fs) {
    std::string list = fixture::to_string(fs.contents.at("filelist.txt"));
    const auto at = list.find("[RAM]c000 [SIZE]1000");
    ASSERT_NE(at, std::string::npos);
    // Offset 17 is the second digit of the size: [RAM]c000 and the blank take 10 characters and
    // [SIZE] 6 more. The field becomes 1g00, and since no byte is added or removed, the rest of
    // the list still reads by position.
    list[at + 17] = 'g';
    fs.contents["filelist.txt"] = fixture::to_bytes(list);
    // This growth to 4200 bytes would give a line and a warning if the old size could be read.
    fs.contents["03.dka"] = pattern(4200, 1);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + success);
}

TEST(MergeReport, RestFileHasNoRecordAndSoNoLine) {
  side s = with_files({numbered_file(0, 5), numbered_file(1, 3)});
  // The rest goes from 4 bytes to 100 in the edit, a change of size that would be reported for a
  // dump file.
  s.rest = {0x12, 0x50, 0x52, 0x4f};
  const auto result = split_and_merge(fixture::image({s}, false), "game.fds", [](files::memory_file_system& fs) {
    fs.contents["REST.dka"] = pattern(100, 2);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + success);
}

TEST(MergeReport, MergeThatStopsReportsNothingOfTheEdit) {
  const auto result = split_and_merge(fixture::image(game_sides(), true), "game.fds", [](files::memory_file_system& fs) {
    // Side a's edit would be worth a report, but the missing file on side b stops the merge. The
    // console then holds the error alone, so nothing may be printed of side a before the whole
    // disk is read.
    fs.contents["03.dka"] = pattern(4200, 1);
    fs.contents.erase("0A.dkb");
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "ERROR! Cannot open file 0A.dkb!.\n" + fixture::pause_text);
}

TEST(MergeReport, QdOutputReportsTheEditToo) {
  const auto result = split_and_merge(fixture::image(game_sides(), true), "game.fds", [](files::memory_file_system& fs) {
    // The output's name is all that differs from a plain merge. The free bytes become 44701 and
    // not 44705: a QD side is 36 bytes larger, but the CRCs of its 20 blocks take 40.
    fs.contents["03.dka"] = pattern(4200, 1);
  }, "new.qd");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner +
                                "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
                                "WARNING! 03.dka now reaches into the range of 05.dka (d000-d7ff).\n"
                                "Side a: 44701 bytes free.\n" +
                                success);
}

std::vector<side> sides_with_a_file(int count) {
  std::vector<side> out;
  for (int i = 0; i < count; ++i) out.push_back(with_files({numbered_file(0, 100), numbered_file(1, 200, 1)}));
  return out;
}

TEST(MergeReport, WarningsOfEachLoaderRule) {
  std::vector<disk_file> many;
  // Small files keep this side to one warning: with gaps it takes 3415 + 58 + 130 * 33 + 124 * 262
  // = 40251 bytes, well below FDSKey's limit.
  for (int i = 0; i < 130; ++i) many.push_back(numbered_file(static_cast<std::uint8_t>(i), 16));
  // Two counted files, one there: 3415 + 58 + 17 + 62500 + 124 * 4 bytes with the gaps.
  side nearly_full = with_files({numbered_file(0, 62500)});
  // Raises the count above the one file that is there; without it the same side would pass.
  nearly_full.file_count = 2;
  side full_with_a_rest = with_files({numbered_file(0, 60000)});
  // Fills the side to byte 65500 with 5425 bytes of rest, while the blocks end at 60075. That
  // takes 63986 bytes with the gaps, so neither Mesen's rule nor FDSKey's applies.
  full_with_a_rest.rest = bytes(65500 - 58 - 17 - 60000, 0x5a);
  const struct {
    const char* name;
    std::vector<side> sides;
    std::string warnings;
  } cases[] = {
      {"a disk that loads everywhere", fixture::sample_sides(), ""},
      {"a real disk's count above its files", {fixture::count_above_files_side()}, ""},
      {"three sides", sides_with_a_file(3), "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"},
      {"four sides", sides_with_a_file(4), ""},
      {"six sides", sides_with_a_file(6), "WARNING! MAME, ares and FCEUX use at most 4 sides; this image has 6.\n"},
      {"a side with no file", {with_files({numbered_file(0, 10)}), side{}},
       "WARNING! Side b holds no file: ares drops it and every side after it.\n"},
      {"130 files", {with_files(many)}, "WARNING! Side a holds 130 files; FDSKey takes at most 127.\n"},
      {"too long with its gaps", {with_files({numbered_file(0, 100)}), with_files({numbered_file(0, 31500), numbered_file(1, 31500)})},
       "WARNING! Side b takes 67251 bytes with its gaps; FDSKey holds 66560.\n"},
      {"nearly full, counting more than it holds", {nearly_full},
       "WARNING! Side a counts 2 files and holds 1: FDSKey refuses it this full (66486 bytes with its gaps).\n"},
      {"its last block at the side's last byte", {with_files({numbered_file(0, 65500 - 58 - 17)})},
       "WARNING! Side a takes 69411 bytes with its gaps; FDSKey holds 66560.\n"
       "WARNING! Side a's last block ends at the side's last byte; Mesen drops that block.\n"},
      {"its rest up to the side's last byte", {full_with_a_rest}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes image = fixture::image(c.sides, true);
    // Nothing is edited, so what is printed comes from the image itself and not from a change.
    const auto result = split_and_merge(image, "game.fds", [](files::memory_file_system&) {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.warnings + success);
    // A warning leaves the image alone: the merge gives back the bytes that were split.
    EXPECT_TRUE(result.output == image);
  }
}

TEST(MergeReport, QdImageWarnsOnlyOfMesensRule) {
  // The side's blocks with their CRCs end at its 65536th byte.
  const std::vector<side> full{with_files({numbered_file(0, 65536 - 58 - 4 - 16 - 2 - 1 - 2)}), side{}, side{}};
  const bytes image = fixture::qd_image(full);
  const auto result = split_and_merge(image, "game.qd", [](files::memory_file_system&) {}, "new.qd");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console,
            banner + "WARNING! Side a's last block ends at the side's last byte; Mesen drops that block.\n" + success);
  EXPECT_TRUE(result.output == image);
}

}  // namespace
