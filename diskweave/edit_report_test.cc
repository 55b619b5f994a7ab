/*
 * Holds the wording of the edit report to exact strings. Two small helpers build files and sides
 * in memory, so the tests of the report itself need no disk image: a table gives the files, the
 * report turns them into text, and the whole text is compared. The last test sends the same file
 * down a second path as well, through a built and decoded image and the image check, so that a
 * change to the memory rule in one place shows up in both. The tests share no state, and a new
 * case is a new row in a table.
 */
#include "diskweave/edit_report.h"

#include <gtest/gtest.h>

#include "check/findings.h"
#include "platform/path_rules.h"
#include "tests/image_builder.h"

namespace {

using weave::merge_summary;
using weave::rebuilt_file;
using weave::rebuilt_side;

// The load address cannot pass ffff, but the sizes are wide enough for the data's end to do so:
// f000 with 0x1100 bytes ends at 100ff. An `at_split` of nullopt stands for a file without a size
// to compare with, which is not the same as 0, a file that was empty at the split.
rebuilt_file file(const std::string& name, int type, std::uint16_t load, std::optional<std::int64_t> at_split,
                  std::int64_t size) {
  // Designated initializers have to follow the order in which the struct declares its fields, so
  // reordering `rebuilt_file` breaks this line at compile time.
  return {.dump_name = name, .type = type, .load_address = load, .size_at_split = at_split, .size = size};
}

// The order of `files` matters to the cases: the report walks them by index, and overlap warnings
// come out in that order.
rebuilt_side side(char letter, std::vector<rebuilt_file> files) {
  // Counted before the vector is moved from, since its size afterwards is not to be relied on. The
  // cast is needed because braces refuse the narrowing from size_t to int.
  const int count = static_cast<int>(files.size());
  // The report adds `free_line(side)` after a side with a changed file. The expected texts below
  // have no such line, so they rely on it being empty for a side built with these values.
  return {.letter = letter, .file_count = count, .files = std::move(files), .blocks_end = 0, .free_bytes = std::nullopt};
}

// The length and the digits are tested before anything is converted, so a field is read whole or
// not at all.
TEST(EditReport, SizeAtTheSplitIsFourHexDigitsOfEitherCase) {
  // 0x0bb8 is 11 * 256 + 11 * 16 + 8 = 3000.
  EXPECT_EQ(weave::size_at_split("0bb8"), 3000);
  EXPECT_EQ(weave::size_at_split("0BB8"), 3000);
  // The largest size four digits can hold. The size of a file now has no such bound, which is why
  // the report has to deal with data past ffff.
  EXPECT_EQ(weave::size_at_split("ffff"), 0xffff);
  // Zero is a size like any other: a file that had 0 bytes can be reported as grown, while one
  // with nullopt is passed over.
  EXPECT_EQ(weave::size_at_split("0000"), 0);
  // Three of these have the right length and fail on one character; the others fail on length
  // alone. The blank and the minus sign matter because common number parsers accept them in front
  // of digits.
  for (const char* wrong : {"0bbx", " bb8", "0bb", "0bb88", "", "-bb8"}) {
    // The field is added to the message because each turn of the loop fails at the same line.
    EXPECT_EQ(weave::size_at_split(wrong), std::nullopt) << wrong;
  }
  // The length is given by hand: without it the view would end at the NUL with 2 characters and
  // fail on length, and the NUL would never be tested as a digit.
  EXPECT_EQ(weave::size_at_split(std::string_view("0b\0" "8", 4)), std::nullopt);
}

// Overlaps are judged by the bytes a file gained. In the pair grown into each other, 01.dka gains
// 6100-61ff, which meets 02.dka at 6100-62ff, so it is warned about; 02.dka gains 6200-62ff, which
// lies clear of 01.dka at 6000-61ff, so its line stands alone. Where a file grows from an end at
// ffff, its gained bytes would begin at 10000, past the last address, and no overlap is looked
// for.
TEST(EditReport, LinesForEachKindOfChange) {
  const struct {
    const char* name;
    // Whole sides, since overlaps are looked for within one side only: 03.dka at c000-d067 on side
    // a says nothing of 05.dkb at d000 on side b.
    std::vector<rebuilt_side> sides;
    // The full report, so a missing, extra or misplaced line fails the case. For each file the
    // size line comes first, then the warning about its memory, then its overlaps. Empty means
    // that no file with a size at the split has changed.
    std::string lines;
  } cases[] = {
      {"unchanged", {side('a', {file("00.dka", 0, 0x6000, 0x800, 0x800), file("01.dka", 1, 0, 0x2000, 0x2000)})}, ""},
      {"grown within its memory",
       {side('a', {file("00.dka", 0, 0x6000, 0x800, 0xc00)})},
       "Side a, 00.dka: 3072 bytes, 1024 more than at the split; loaded at 6000-6bff.\n"},
      {"grown past the disk system's RAM",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 0x2068)})},
       "Side a, 03.dka: 8296 bytes, 4200 more than at the split; loaded at c000-e067.\n"
       "WARNING! 03.dka now ends at e067, past dfff, the end of the memory it loads into.\n"},
      {"grown to the last byte of its memory",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 0x2000)})},
       "Side a, 03.dka: 8192 bytes, 4096 more than at the split; loaded at c000-dfff.\n"},
      {"grown past the console's RAM",
       {side('a', {file("07.dka", 0, 0x0200, 0x100, 0x700)})},
       "Side a, 07.dka: 1792 bytes, 1536 more than at the split; loaded at 0200-08ff.\n"
       "WARNING! 07.dka now ends at 08ff, past 07ff, the end of the memory it loads into.\n"},
      {"a character file grown past the pattern tables",
       {side('b', {file("02.dkb", 1, 0x1000, 0x1000, 0x1001)})},
       "Side b, 02.dkb: 4097 bytes, 1 more than at the split; loaded at 1000-2000.\n"
       "WARNING! 02.dkb now ends at 2000, past 1fff, the end of the memory it loads into.\n"},
      {"a higher type grown past the name tables",
       {side('a', {file("04.dka", 5, 0x2800, 0x100, 0x900)})},
       "Side a, 04.dka: 2304 bytes, 2048 more than at the split; loaded at 2800-30ff.\n"
       "WARNING! 04.dka now ends at 30ff, past 2fff, the end of the memory it loads into.\n"},
      {"already past its memory at the split",
       {side('a', {file("00.dka", 2, 0x2ff0, 0x20, 0x40)})},
       "Side a, 00.dka: 64 bytes, 32 more than at the split; loaded at 2ff0-302f.\n"},
      {"loaded outside every memory of its type, past ffff",
       {side('a', {file("09.dka", 0, 0xf000, 0x800, 0x1100)})},
       "Side a, 09.dka: 4352 bytes, 2304 more than at the split; loaded at f000-ffff, runs past ffff.\n"
       "WARNING! 09.dka now runs past ffff, the end of the address space.\n"},
      {"grown to end at ffff",
       {side('a', {file("0C.dka", 0, 0xfffe, 1, 2)})},
       "Side a, 0C.dka: 2 bytes, 1 more than at the split; loaded at fffe-ffff.\n"},
      {"one byte at ffff", {side('a', {file("0C.dka", 0, 0xffff, 0, 1)})},
       "Side a, 0C.dka: 1 byte, 1 more than at the split; loaded at ffff-ffff.\n"
       "WARNING! 0C.dka now loads at ffff-ffff, past dfff, into the BIOS's ROM, which keeps none of it.\n"},
      {"two bytes at ffff",
       {side('a', {file("0C.dka", 0, 0xffff, 1, 2)})},
       "Side a, 0C.dka: 2 bytes, 1 more than at the split; loaded at ffff-ffff, runs past ffff.\n"
       "WARNING! 0C.dka now runs past ffff, the end of the address space.\n"},
      {"past ffff in place of past dfff",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 0x5541)})},
       "Side a, 03.dka: 21825 bytes, 17729 more than at the split; loaded at c000-ffff, runs past ffff.\n"
       "WARNING! 03.dka now runs past ffff, the end of the address space.\n"},
      {"a character file past ffff",
       {side('b', {file("01.dkb", 1, 0xff00, 0x100, 0x200)})},
       "Side b, 01.dkb: 512 bytes, 256 more than at the split; loaded at ff00-ffff, runs past ffff.\n"
       "WARNING! 01.dkb now runs past ffff, the end of the address space.\n"},
      {"shrunk, still past ffff",
       {side('a', {file("09.dka", 0, 0xf800, 0x1000, 0x900)})},
       "Side a, 09.dka: 2304 bytes, 1792 fewer than at the split; loaded at f800-ffff, runs past ffff.\n"
       "WARNING! 09.dka now runs past ffff, the end of the address space.\n"},
      {"past ffff, reaching to ffff and not round to 0000",
       {side('a', {file("0D.dka", 0, 0x0000, 0x100, 0x100), file("0E.dka", 0, 0xe000, 0x1000, 0x3000),
                   file("0F.dka", 0, 0xfff0, 0x10, 0x10)})},
       "Side a, 0E.dka: 12288 bytes, 8192 more than at the split; loaded at e000-ffff, runs past ffff.\n"
       "WARNING! 0E.dka now runs past ffff, the end of the address space.\n"
       "WARNING! 0E.dka now reaches into the range of 0F.dka (fff0-ffff).\n"},
      {"grown from the end at ffff, over nothing",
       {side('a', {file("0D.dka", 0, 0x0000, 0x100, 0x100), file("0E.dka", 0, 0xf000, 0x1000, 0x1100)})},
       "Side a, 0E.dka: 4352 bytes, 256 more than at the split; loaded at f000-ffff, runs past ffff.\n"
       "WARNING! 0E.dka now runs past ffff, the end of the address space.\n"},
      {"grown over a file that runs past ffff",
       {side('a', {file("0E.dka", 0, 0xe000, 0x1000, 0x1100), file("0F.dka", 0, 0xf000, 0x1100, 0x1100)})},
       "Side a, 0E.dka: 4352 bytes, 256 more than at the split; loaded at e000-f0ff.\n"
       "WARNING! 0E.dka now reaches into the range of 0F.dka (f000-ffff, runs past ffff).\n"},
      {"shrunk",
       {side('b', {file("0A.dkb", 0, 0x6000, 0x400, 980)})},
       "Side b, 0A.dkb: 980 bytes, 44 fewer than at the split; loaded at 6000-63d3.\n"},
      {"shrunk to nothing", {side('a', {file("01.dka", 0, 0x6000, 0x400, 0)})}, "Side a, 01.dka: 0 bytes, 1024 fewer than at the split.\n"},
      {"one byte", {side('a', {file("01.dka", 0, 0x6000, 0, 1)})}, "Side a, 01.dka: 1 byte, 1 more than at the split; loaded at 6000-6000.\n"},
      {"a [SIZE] that is no number",
       {side('a', {file("01.dka", 0, 0xc000, std::nullopt, 0x3000), file("02.dka", 0, 0xd000, 0x800, 0x800)})},
       ""},
      {"grown into the next file",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 4200), file("05.dka", 0, 0xd000, 0x800, 0x800)})},
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
       "WARNING! 03.dka now reaches into the range of 05.dka (d000-d7ff).\n"},
      {"grown into two files, one before it in the list",
       {side('a', {file("06.dka", 0, 0xdc00, 0x100, 0x100), file("03.dka", 0, 0xd000, 0x800, 0x1000),
                   file("05.dka", 0, 0xd900, 0x80, 0x80)})},
       "Side a, 03.dka: 4096 bytes, 2048 more than at the split; loaded at d000-dfff.\n"
       "WARNING! 03.dka now reaches into the range of 06.dka (dc00-dcff).\n"
       "WARNING! 03.dka now reaches into the range of 05.dka (d900-d97f).\n"},
      {"the warning of its memory before its overlaps",
       {side('a', {file("03.dka", 0, 0xd000, 0x800, 0x1100), file("05.dka", 0, 0xd800, 0x800, 0x800)})},
       "Side a, 03.dka: 4352 bytes, 2304 more than at the split; loaded at d000-e0ff.\n"
       "WARNING! 03.dka now ends at e0ff, past dfff, the end of the memory it loads into.\n"
       "WARNING! 03.dka now reaches into the range of 05.dka (d800-dfff).\n"},
      {"an overlay pair, one grown",
       {side('a', {file("0A.dka", 0, 0x7000, 0x400, 0x500), file("0B.dka", 0, 0x7000, 0x400, 0x400)})},
       "Side a, 0A.dka: 1280 bytes, 256 more than at the split; loaded at 7000-74ff.\n"},
      {"grown further into a file it overlapped at the split",
       {side('a', {file("01.dka", 0, 0x6000, 0x200, 0x300), file("02.dka", 0, 0x6100, 0x200, 0x200)})},
       "Side a, 01.dka: 768 bytes, 256 more than at the split; loaded at 6000-62ff.\n"},
      {"both of a pair grown into each other",
       {side('a', {file("01.dka", 0, 0x6000, 0x100, 0x200), file("02.dka", 0, 0x6100, 0x100, 0x200)})},
       "Side a, 01.dka: 512 bytes, 256 more than at the split; loaded at 6000-61ff.\n"
       "WARNING! 01.dka now reaches into the range of 02.dka (6100-62ff).\n"
       "Side a, 02.dka: 512 bytes, 256 more than at the split; loaded at 6100-62ff.\n"},
      {"grown into a file that grew over it",
       {side('a', {file("01.dka", 0, 0x6000, 0x2000, 0x8010), file("03.dka", 0, 0xc000, 0x1000, 4200)})},
       "Side a, 01.dka: 32784 bytes, 24592 more than at the split; loaded at 6000-e00f.\n"
       "WARNING! 01.dka now ends at e00f, past dfff, the end of the memory it loads into.\n"
       "WARNING! 01.dka now reaches into the range of 03.dka (c000-d067).\n"
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
       "WARNING! 03.dka now reaches into the range of 01.dka (6000-e00f).\n"},
      {"the same addresses in another type's memory",
       {side('a', {file("00.dka", 0, 0x0000, 0x100, 0x600), file("01.dka", 1, 0x0400, 0x100, 0x100)})},
       "Side a, 00.dka: 1536 bytes, 1280 more than at the split; loaded at 0000-05ff.\n"},
      {"name table files of two types",
       {side('a', {file("00.dka", 3, 0x2000, 0x400, 0x500), file("01.dka", 2, 0x2400, 0x400, 0x400)})},
       "Side a, 00.dka: 1280 bytes, 256 more than at the split; loaded at 2000-24ff.\n"
       "WARNING! 00.dka now reaches into the range of 01.dka (2400-27ff).\n"},
      {"a file of another side at the same addresses",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 4200)}), side('b', {file("05.dkb", 0, 0xd000, 0x800, 0x800)})},
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"},
      {"a neighbour of 0 bytes, and one whose [SIZE] is no number",
       {side('a', {file("03.dka", 0, 0xc000, 0x1000, 4200), file("05.dka", 0, 0xd000, 0x800, 0),
                   file("06.dka", 0, 0xd010, std::nullopt, 0x10)})},
       "Side a, 03.dka: 4200 bytes, 104 more than at the split; loaded at c000-d067.\n"
       "Side a, 05.dka: 0 bytes, 2048 fewer than at the split.\n"},
      {"grown from nothing over a file",
       {side('a', {file("01.dka", 0, 0x6000, 0, 0x20), file("02.dka", 0, 0x6010, 0x10, 0x10)})},
       "Side a, 01.dka: 32 bytes, 32 more than at the split; loaded at 6000-601f.\n"
       "WARNING! 01.dka now reaches into the range of 02.dka (6010-601f).\n"},
      {"in the order of the list, side by side",
       {side('a', {file("01.dka", 0, 0x6000, 0x10, 0x20), file("00.dka", 1, 0x0000, 0x10, 0x8)}),
        side('b', {file("00.dkb", 2, 0x2800, 0xe0, 0xe0), file("0A.dkb", 0, 0x6000, 0x400, 980)})},
       "Side a, 01.dka: 32 bytes, 16 more than at the split; loaded at 6000-601f.\n"
       "Side a, 00.dka: 8 bytes, 8 fewer than at the split; loaded at 0000-0007.\n"
       "Side b, 0A.dkb: 980 bytes, 44 fewer than at the split; loaded at 6000-63d3.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An expectation rather than an assertion, so one failing row does not hide the rows after it.
    EXPECT_EQ(weave::edit_report(merge_summary{.qd = false, .sides = c.sides}), c.lines);
  }
}

// One rule of a file's memory, read by the check of an image and by the
// merge's report of a file added to it: each file of the table gets both
// lines or neither.
TEST(EditReport, TheCheckAndTheReportJudgeAFilesMemoryAlike) {
  const struct {
    const char* name;
    // Decides which memory the load address is judged against: 0x1001 bytes at 1000 run past 1fff
    // as type 1.
    int type;
    // Together with the size this picks the wording: d000 with 0x1100 bytes starts in RAM and
    // "ends at" e0ff, while e100 lies wholly past dfff and "loads at" its range.
    std::uint16_t load;
    // With 0 bytes there is no data to leave the memory, so even e100 gives neither line.
    std::size_t size;
    // Spelled out apart from the report's text because the two differ in wording, "none of them"
    // here and "none of it" there.
    std::string check;   // the past-memory finding's message, "" for none
    std::string report;  // the added file's warning
  } cases[] = {
      {"within the disk system's RAM", 0, 0x6000, 0x100, "", ""},
      {"to its last byte", 0, 0xd000, 0x1000, "", ""},
      {"past dfff", 0, 0xd000, 0x1100, "its data end at e0ff, past dfff, the end of the memory it loads into",
       "WARNING! 09.dka now ends at e0ff, past dfff, the end of the memory it loads into.\n"},
      {"past ffff from the RAM", 0, 0xc000, 0x5000, "its data run past ffff, the end of the address space",
       "WARNING! 09.dka now runs past ffff, the end of the address space.\n"},
      {"past ffff from the ROM", 0, 0xff00, 0x200, "its data run past ffff, the end of the address space",
       "WARNING! 09.dka now runs past ffff, the end of the address space.\n"},
      {"into the BIOS's ROM", 0, 0xe100, 0x10,
       "its data load at e100-e10f, past dfff, into the BIOS's ROM, which keeps none of them",
       "WARNING! 09.dka now loads at e100-e10f, past dfff, into the BIOS's ROM, which keeps none of it.\n"},
      {"to ffff in the ROM", 0, 0xfff0, 0x10,
       "its data load at fff0-ffff, past dfff, into the BIOS's ROM, which keeps none of them",
       "WARNING! 09.dka now loads at fff0-ffff, past dfff, into the BIOS's ROM, which keeps none of it.\n"},
      {"past the console's RAM", 0, 0x0700, 0x200, "its data end at 08ff, past 07ff, the end of the memory it loads into",
       "WARNING! 09.dka now ends at 08ff, past 07ff, the end of the memory it loads into.\n"},
      {"into the PPU's registers, a skip", 0, 0x2000, 0x8, "", ""},
      {"characters past the pattern tables", 1, 0x1000, 0x1001,
       "its data end at 2000, past 1fff, the end of the memory it loads into",
       "WARNING! 09.dka now ends at 2000, past 1fff, the end of the memory it loads into.\n"},
      {"characters past ffff", 1, 0xff00, 0x200, "its data run past ffff, the end of the address space",
       "WARNING! 09.dka now runs past ffff, the end of the address space.\n"},
      {"the licence screen", 2, 0x2800, 0xe0, "", ""},
      {"empty", 0, 0xe100, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a size at the split, the report cannot excuse the file as one that had already left
    // its memory. Being alone on its side, it has nothing to overlap, so only the memory warning
    // can appear.
    const rebuilt_side added = side('a', {file("09.dka", c.type, c.load, std::nullopt, static_cast<std::int64_t>(c.size))});
    EXPECT_EQ(weave::added_file_warnings(added, 0), c.report);
    fixture::side disk = fixture::with_files({fixture::numbered_file(9, c.size, static_cast<std::uint8_t>(c.type))});
    // Set before the image is built below, as the builder call above is not given the load
    // address.
    disk.files[0].ram = c.load;
    // The flag to `decode` tells whether a header stands before the sides and has to agree with
    // what the builder wrote.
    const disk::image model = disk::decode(fixture::image({disk}, true), true);
    std::string told;
    for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
      // Other findings about the built image are left out by their code. Messages are joined, so a
      // second finding of this kind would fail the comparison too.
      if (f.code == "past-memory") told += f.message;
    }
    EXPECT_EQ(told, c.check);
  }
}

}  // namespace
