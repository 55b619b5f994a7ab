// The programs on a side's rest and on QD images, run in a scratch folder:
// the console, the status and every file compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e.h"

namespace {

using fixture::numbered_file;
using fixture::pause_text;
using fixture::side;
using fixture::with_files;

// Two files, then 8 bytes that a loader finds by scanning.
side protected_side() {
  side s = with_files({numbered_file(0, 5), numbered_file(1, 3)});
  // The first byte, 0x12, is not the 0x03 that opens a file header block, so the splitter takes
  // these bytes for no file. The same byte returns in the console text as "70:12", the place and
  // value where the files stop.
  s.rest = {0x12, 0x50, 0x52, 0x4f, 0x54, 0x45, 0x43, 0x54};
  return s;
}

// The echo of a builder's side up to its file count.
std::string disk_info_echo() {
  // Nineteen bytes of the disk info block are zero here, and the program prints a "(0)" for each
  // of them.
  std::string zeros;
  for (int i = 0; i < 19; ++i) zeros += "(0)";
  return "MAKER:31\nABC \nVERSION 0\nSIDE 0\nDISK 0\nERROR 9 0\nERROR 10 0\nBoot file f\n"
         "Unknown \n\xff \xff \xff \xff \xff \nRelease \n(1)(2)(3)\nCreated \n\x04 \x05 \x06 \n"
         "Unknown \n" +
         zeros + "\n";
}

// Splits an image: the name goes to the program as a line of console input, not as an argument, so
// the program's prompts and pauses are part of the text that the tests compare.
fixture::run_result carve(const fixture::scratch_folder& folder, const std::string& name) {
  return folder.run(fixture::program("diskcarve"), name + "\n");
}

// Merges the folder's files into the image called name. The ending picks the format, in either
// case of letters: ".QD" and ".qd" give block CRCs, ".fds" gives a plain image. It needs the files
// that an earlier carve left in the same folder.
fixture::run_result weave(const fixture::scratch_folder& folder, const std::string& name) {
  return folder.run(fixture::program("diskweave"), name + "\n");
}

// Splits an image whose first CRC is zero, then merges the parts twice. The split must report the
// zero CRC yet exit with 0, and the merge must compute the CRC anew, so the QD result equals the
// image before it was altered.
TEST(CarveProgram, QdImageWithANullCrcAndARestSplitsAndComesBackWithComputedCrcs) {
  const auto folder = fixture::test_folder();
  const side s = protected_side();
  const bytes good = fixture::qd_image({s});
  bytes image = good;
  // The disk info block fills bytes 0 to 55, so its CRC stands at 56 and 57.
  image[56] = image[57] = 0;  // as some releases store it on the disk info block
  folder.write("game.qd", image);

  // The side's blocks without CRCs: their first 56 bytes are the disk info block, which is all
  // that its CRC covers.
  const bytes blocks = s.blocks();
  char crc_line[80];
  std::snprintf(crc_line, sizeof crc_line, "CRC of the block at 0: 0000 stored, %04x computed.\n",
                fixture::qd_block_crc(bytes(blocks.begin(), blocks.begin() + 56)));
  const auto split = carve(folder, "game.qd");
  EXPECT_EQ(split.status, 0);
  // The offsets follow from the QD layout: 56 + 2 bytes of disk info and 2 + 2 of file count put
  // file 0 at 3e, its 26 bytes put file 1 at 58, and that one's 24 bytes end at 70, where the rest
  // begins. The listing shows 3f and 59, one past the block code of each header.
  EXPECT_EQ(split.console, fixture::carve_banner + "QD\n" + disk_info_echo() + crc_line +
                               "FILE COUNT:2\n"
                               "Starting files." +
                               pause_text +
                               ".FDS FILE    3f -- FILE 0 ID #40 FILE0    RAM 6000  SIZE    5 RAM 00.dka\n"
                               ".FDS FILE    59 -- FILE 1 ID #41 FILE1    RAM 6003  SIZE    3 RAM 01.dka\n"
                               "70:12\n" +
                               pause_text +
                               "The side holds 8 more bytes after its files, from 70: saved to REST.dka.\n"
                               "Total Disk space used:63(99)\n"
                               "End of disk side.\n" +
                               pause_text + "Sides 1\n" + pause_text);
  fixture::folder_files expected{{"game.qd", image},
                                 {"filelist.txt", fixture::expected_list({s}, false)},
                                 {"00.dka", s.files[0].data},
                                 {"01.dka", s.files[1].data},
                                 {"REST.dka", s.rest}};
  fixture::expect_same_files(folder.files(), expected);

  // Merged to a QD image and to a plain one.
  const auto merged = weave(folder, "new.QD");
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.console, fixture::weave_banner + fixture::weave_success);
  // Compared with the image as it was before its CRC was zeroed: a merge does not carry the stored
  // 0000 over.
  expected["new.QD"] = good;
  const auto plain = weave(folder, "new.fds");
  EXPECT_EQ(plain.status, 0);
  expected["new.fds"] = fixture::image({s}, false);
  fixture::expect_same_files(folder.files(), expected);
}

// A QD image cut short is known by its layout, and split like a plain
// image cut short: the block it ends in says so, and reads 0xFF past it.
TEST(CarveProgram, QdImageCutShortIsSplitAsAQdImage) {
  const auto folder = fixture::test_folder();
  const side s = with_files({numbered_file(0, 5), numbered_file(1, 300)});
  // The CRCs are left intact here, so the console has no CRC line between the disk info and the
  // file count, which the prefix check below relies on.
  bytes image = fixture::qd_image({s});
  // File 0's blocks from 3e take 16 + 2 + 1 + 5 + 2 bytes, file 1's header
  // block stands at 58 and its data from 6b; cut 100 bytes into them.
  image.resize(0x6b + 100);
  folder.write("game.qd", image);
  const auto split = carve(folder, "game.qd");
  EXPECT_EQ(split.status, 0) << split.console;
  EXPECT_TRUE(split.console.starts_with(fixture::carve_banner + "QD\n" + disk_info_echo() + "FILE COUNT:2\n"))
      << split.console;
  // File 1 has 300 data bytes and 2 of CRC. With 100 of them present, 200 + 2 = 202 are missing,
  // and cf is 6b + 100, the length of the cut image.
  EXPECT_NE(split.console.find("RAM 01.dka\nThe image ends at cf, inside this block: 202 of its bytes read as ff.\n"),
            std::string::npos)
      << split.console;
  EXPECT_EQ(split.console.find("counted files"), std::string::npos) << split.console;
  bytes file_1 = s.files[1].data;
  // Only the 200 missing data bytes show up in the file as 0xFF; the 2 missing CRC bytes belong to
  // the block and are not written out.
  std::fill(file_1.begin() + 100, file_1.end(), 0xFF);
  EXPECT_EQ(folder.files().at("00.dka"), s.files[0].data);
  EXPECT_EQ(folder.files().at("01.dka"), file_1);
}

// After the files, a file header block's code whose size makes the file
// run into the next side: no hidden file, but the side's rest, so that the
// unchanged split merges back into the image, plain and QD. The check
// finds nothing wrong with it.
TEST(CarveProgram, HeaderCodeWhoseFileWouldRunIntoTheNextSideIsTheSidesRest) {
  // A licence file that the BIOS loads at power-on, and a program.
  side a = with_files({{0x00, 0x00, "KYODAKU-", 0x2800, 2, fixture::pattern(224, 1)}, numbered_file(1, 3)});
  // The BIOS loads the files whose ID is not above this number, so 0 takes in the licence file
  // with ID 0 and leaves out the program, whose ID is 41 in hex.
  a.boot_file = 0;
  // A 16-byte file header block and one byte more, 17 in all. Its size field, the two 0xff bytes,
  // reads as 65535, more than what is left of the side after the files.
  a.rest = {0x03, 0x11, 0x22, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 0x70, 0xff, 0xff, 0x00, 0x09};
  side b = with_files({numbered_file(0, 7)});
  b.side_number = 1;
  // Both formats reach the same end, 1015f. Plain: 14f + 16 + 1 + 65535. QD: 14b + 16 + 2 + 1 +
  // 65535 + 2, as the start is 4 bytes lower but two CRCs are added.
  for (const bool qd : {false, true}) {
    SCOPED_TRACE(qd ? "QD" : "plain");
    const auto folder = fixture::test_folder();
    const std::string name = qd ? "game.qd" : "game.fds";
    // With true the plain image gets a 16-byte header in front, which is why its side ends at ffec
    // (16 + 65500) while the QD side ends at 10000 (65536).
    const bytes image = qd ? fixture::qd_image({a, b}) : fixture::image({a, b}, true);
    folder.write(name, image);
    const auto split = carve(folder, name);
    EXPECT_EQ(split.status, 0);
    const std::string lines =
        qd ? "14b:3\n"
             "A file there would end at 1015f, past the side's end at 10000: it is no hidden file, and its bytes stay "
             "with the side's rest.\n" +
                 pause_text + "The side holds 17 more bytes after its files, from 14b: saved to REST.dka.\n"
           : "14f:3\n"
             "A file there would end at 1015f, past the side's end at ffec: it is no hidden file, and its bytes stay "
             "with the side's rest.\n" +
                 pause_text + "The side holds 17 more bytes after its files, from 14f: saved to REST.dka.\n";
    EXPECT_NE(split.console.find(lines), std::string::npos) << split.console;
    EXPECT_EQ(split.console.find("Hidden File."), std::string::npos) << split.console;
    // Side b has no bytes after its file, so there must be no REST.dkb; the comparison covers the
    // whole folder and would show one.
    fixture::folder_files expected{{name, image},
                                   {"filelist.txt", fixture::expected_list({a, b}, !qd)},
                                   {"00.dka", a.files[0].data},
                                   {"01.dka", a.files[1].data},
                                   {"REST.dka", a.rest},
                                   {"00.dkb", b.files[0].data}};
    fixture::expect_same_files(folder.files(), expected);

    // A name of its own keeps the source image in the folder, so the comparison below also proves
    // that merging left it alone.
    const std::string output = qd ? "new.qd" : "new.fds";
    const auto merged = weave(folder, output);
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.console, fixture::weave_banner + fixture::weave_success);
    expected[output] = image;
    fixture::expect_same_files(folder.files(), expected);

    // The check takes the image name as an argument and needs no console input. It mentions the
    // rest as a note, which must not count as a warning, an error or a hidden file.
    const auto checked = folder.run(fixture::program("diskcarve") + " --check " + name, "");
    EXPECT_EQ(checked.status, 0) << checked.console;
    EXPECT_EQ(checked.console.find("warning:"), std::string::npos) << checked.console;
    EXPECT_EQ(checked.console.find("error:"), std::string::npos) << checked.console;
    EXPECT_EQ(checked.console.find("hidden"), std::string::npos) << checked.console;
    EXPECT_NE(checked.console.find(name + ": side a: note: the side holds 17 more bytes after its files"),
              std::string::npos)
        << checked.console;
  }
}

// Stale rest files stand in the folder for both sides, but only side a has a rest in the new
// image. REST.dka must be overwritten and REST.dkb deleted, or a later merge would append old
// bytes to side b.
TEST(CarveProgram, SplitRemovesTheRestFileOfAnEarlierSplit) {
  const auto folder = fixture::test_folder();
  const side plain = with_files({numbered_file(0, 5)});
  const side with_rest = protected_side();
  folder.write("game.fds", fixture::image({with_rest, plain}, true));
  folder.write("REST.dka", std::string("an earlier rest of side a"));
  folder.write("REST.dkb", std::string("an earlier rest of side b"));
  const auto result = carve(folder, "game.fds");
  EXPECT_EQ(result.status, 0);
  const auto files = folder.files();
  EXPECT_EQ(files.at("REST.dka"), with_rest.rest);
  EXPECT_EQ(files.count("REST.dkb"), 0u);
  EXPECT_EQ(files.size(), 6u);  // the image, the list, 00.dka, 01.dka, 00.dkb, REST.dka
}

// Each case goes past the limit by as little as one byte or a few CRCs. A merge that fails exits
// with 1 and ends its console text with a pause, which a successful one does not.
TEST(WeaveProgram, MergeStopsWhereTheRestOrAFileDoesNotFit) {
  const struct {
    const char* name;
    std::string output;
    bytes rest;
    std::string message;
  } cases[] = {
      {"a rest past the plain side", "new.fds", bytes(65500 - 85 + 1, 0x33),
       "ERROR! REST.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65501 bytes.\n"},
      {"a rest past the QD side", "new.qd", bytes(65536 - 93 + 1, 0x33),
       "ERROR! REST.dka does not fit on side a: a side holds 65536 bytes.\n The side's files would take 65537 bytes.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image({with_files({numbered_file(0, 10)})}, false));
    ASSERT_EQ(carve(folder, "game.fds").status, 0);
    // The image that was split has no rest, so this file is new to the folder; the merge picks it
    // up by its name.
    folder.write("REST.dka", c.rest);
    const auto result = weave(folder, c.output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, fixture::weave_banner + c.message + pause_text);
  }

  // Ten files: a plain side of 65498 bytes is 65542 with its CRCs.
  const auto folder = fixture::test_folder();
  std::vector<fixture::disk_file> files;
  // Nine files of 6000 bytes and one of 11270 take 58 + 10 * 17 + 65270 = 65498 bytes, 2 under the
  // plain limit. The 22 blocks add 44 bytes of CRC, which is 6 over the QD limit.
  for (std::uint8_t i = 0x10; i < 0x19; ++i) files.push_back(numbered_file(i, 6000));
  // This file is tenth on the side but has number 5, and the error calls it 05.dka: the name
  // follows the number, not the position.
  files.push_back(numbered_file(5, 11270));
  folder.write("game.fds", fixture::image({with_files(files)}, false));
  ASSERT_EQ(carve(folder, "game.fds").status, 0);
  const auto result = weave(folder, "new.qd");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console,
            fixture::weave_banner + "ERROR! 05.dka does not fit on side a: a side holds 65536 bytes.\n"
                                    " The side's files would take 65542 bytes.\n" + pause_text);
}

// The exceptions list names an image and then pairs a file of the folder with a file name inside
// that image. The merge first replaces the folder's file with the one found there, and only then
// builds its output.
TEST(WeaveProgram, PrepassTakesAFileOutOfAQdImage) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, true));
  ASSERT_EQ(carve(folder, "game.fds").status, 0);
  fixture::disk_file patch = numbered_file(1, 700);
  // Names on the disk are 8 bytes long, so the name is padded with spaces, here and in the list.
  patch.name = "PATCH   ";
  folder.write("patch.qd", fixture::qd_image({with_files({numbered_file(0, 3), patch}), side{}}));
  folder.write("except.txt", std::string("patch.qd\r\n01.dka       PATCH   \r\n"));
  const auto result = weave(folder, "new.fds");
  EXPECT_EQ(result.status, 0);
  // The numbers can be checked by hand: 700 - 20 = 680 more bytes; 6003 + 2bc - 1 = 62be as the
  // last address; and 65500 - (58 + 27 + 717) = 64698 bytes free on the plain side.
  EXPECT_EQ(result.console, "Exceptions list found!\n[01.dka]\nSide:a\n" + fixture::weave_banner +
                                "Side a, 01.dka: 700 bytes, 680 more than at the split; loaded at 6003-62be.\n"
                                "Side a: 64698 bytes free.\n" +
                                fixture::weave_success);
  // The replacement stays in the folder after the merge, so later merges use it too.
  EXPECT_EQ(folder.files().at("01.dka"), patch.data);
}

}  // namespace
