#include "diskcarve/carve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "check/findings.h"
#include "diskweave/weave.h"
#include "platform/path_rules.h"
#include "shared/crc32.h"
#include "shared/file_names.h"
#include "shared/text.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {

using fixture::to_bytes;

const std::string& banner = fixture::carve_banner;
using fixture::pause_text;

// One split with its own folder and console, so no test sees another's files. The state stays open
// to the tests: they may add files, folders or full disks before go() and read the folder and the
// output after it.
struct carve_run {
  files::memory_file_system fs;
  console::memory_console con;
  // Neither of the two statuses that the tests expect, 0 and 1, so a test that reads the status
  // without calling go() fails on either.
  int status = -1;

  // The default input answers the prompt with the name under which the image is stored one line
  // below. The two must stay the same, or the default run finds no image. A test that passes
  // another input has to store a file of that name itself.
  explicit carve_run(const bytes& image, std::string input = "game.fds\n") : con(std::move(input)) {
    fs.contents["game.fds"] = image;
  }
  carve_run& go() {
    status = carve::run(fs, con);
    return *this;
  }
  // Uses at(), not [], so a file that the run did not write throws and fails the test; [] would
  // add an empty file and also upset the tests that count the folder's entries.
  const bytes& file(const std::string& name) { return fs.contents.at(name); }
};

// The image of the file list example: an image header, one side, two
// counted files and one hidden file.
std::vector<fixture::side> example_sides() {
  fixture::side s;
  // Fills the 19 bytes with 0x20 to 0x32, a different value in each place, so a swapped or dropped
  // byte shows. None is below 0x20, so the console echoes them as plain characters.
  for (int i = 0; i < 19; ++i) s.unknown_19[i] = static_cast<std::uint8_t>(0x20 + i);
  s.files = {
      {0x00, 0x00, "LOADER  ", 0x6000, 0, fixture::pattern(0x0800, 1)},
      {0x01, 0x01, "CHR     ", 0x0000, 1, fixture::pattern(0x0bb8, 2)},
      {0x02, 0x05, "EXTRA   ", 0x7000, 0, fixture::pattern(0x0010, 3)},
  };
  // The last file, EXTRA, is on the side but not in its count: the list says [FILES]02 and yet has
  // three [FILE] records.
  s.hidden = 1;
  return {s};
}

TEST(Carve, WritesTheExampleListByteForByte) {
  carve_run run(fixture::image(example_sides(), true));
  run.go();
  ASSERT_EQ(run.status, 0);
  std::string expected;
  // The side count is one raw byte after the seven characters of "[SIDES]", so it stands at index
  // 7 of the list. Later tests read it there. The lengths given to std::string matter in the lines
  // below that hold a NUL: without them the text would end at the NUL and lose its line end.
  expected += std::string("[SIDES]\x01\r\n", 10);
  expected += "HEADER\r\n";
  expected += "[MAKER]31\r\n";
  expected += "ABC \r\n";
  expected += std::string("[VERSION]00\0\r\n", 14);
  expected += "[SIDE]0\r\n";
  expected += "[DISK]0\r\n";
  expected += std::string("[ERROR 9]00\0\r\n", 14);
  expected += std::string("[ERROR 10]00\0\r\n", 15);
  expected += "[BOOT]0f\r\n";
  expected += "[????]ff ff ff ff ff \r\n";
  expected += "[RELEASE]010203\r\n";
  expected += "[CREATED]040506\r\n";
  expected += "[????]202122232425262728292a2b2c2d2e2f303132\r\n";
  expected += "[FILES]02\r\n";
  expected += "[FILE]00 [ID]00 LOADER   [RAM]6000 [SIZE]0800 [TYPE]0\r\n";
  expected += "[FILE]01 [ID]01 CHR      [RAM]0000 [SIZE]0bb8 [TYPE]1\r\n";
  expected += "[FILE]02 [ID]05 EXTRA    [RAM]7000 [SIZE]0010 [TYPE]0\r\n";
  // The tally is 57 for the side's own blocks plus 17 and the data size for each file, the hidden
  // one included: 57 + 3 * 17 + 2048 + 3000 + 16 = 5172, or 0x1434. The image header does not
  // count.
  expected += "[DISK SPACE USED] 1434 (05172)\r\n";
  expected += "\r\n";
  // Checks the expected text itself, so a slip in a length above is not taken for a fault of the
  // split: 10 for the sides line, 8 for HEADER, 202 for the side record, 3 * 55 for the files and
  // 34 for the trailer make 419.
  ASSERT_EQ(expected.size(), 419u);
  EXPECT_EQ(fixture::to_string(run.file("filelist.txt")), expected);
  EXPECT_EQ(run.file("00.dka"), fixture::pattern(0x0800, 1));
  EXPECT_EQ(run.file("01.dka"), fixture::pattern(0x0bb8, 2));
  EXPECT_EQ(run.file("02.dka"), fixture::pattern(0x0010, 3));
  // The image, the list and three dump files. The side has nothing after its files, so there is no
  // REST.dka.
  EXPECT_EQ(run.fs.contents.size(), 5u);
}

// Positions are hexadecimal offsets in the image, its 16-byte header included. The first file
// header block is at 16 + 58 = 0x4a, and the line shows 4b, the byte after its block code. The
// next is 17 + 0x800 further on, at 0x85b, shown as 85c. The test for a hidden file shows the
// offset of the code itself: 1424:3 finds one, and 1445:0 ends the side.
TEST(Carve, EchoesEveryFieldFileAndTestInOrder) {
  carve_run run(fixture::image(example_sides(), true));
  run.go();
  const std::string expected = banner +
                               "HEADER\n"
                               "MAKER:31\n"
                               "ABC \n"
                               "VERSION 0\n"
                               "SIDE 0\n"
                               "DISK 0\n"
                               "ERROR 9 0\n"
                               "ERROR 10 0\n"
                               "Boot file f\n"
                               "Unknown \n"
                               "\xff \xff \xff \xff \xff \n"
                               "Release \n"
                               "(1)(2)(3)\n"
                               "Created \n"
                               "\x04 \x05 \x06 \n"
                               "Unknown \n"
                               " !\"#$%&'()*+,-./012\n"
                               "FILE COUNT:2\n"
                               "Starting files." +
                               pause_text +
                               ".FDS FILE    4b -- FILE 0 ID # 0 LOADER   RAM 6000  SIZE  800 RAM 00.dka\n"
                               ".FDS FILE   85c -- FILE 1 ID # 1 CHR      RAM    0  SIZE  bb8 VRAM (TILES) 01.dka\n"
                               "1424:3\n"
                               "Hidden File.\n" +
                               pause_text +
                               ".FDS FILE  1425 -- FILE 2 ID # 5 EXTRA    RAM 7000  SIZE   10 RAM 02.dka\n"
                               "1445:0\n" +
                               pause_text +
                               "Total Disk space used:1434(5172)\n"
                               "End of disk side.\n" +
                               pause_text + "Sides 1\n" + pause_text;
  EXPECT_EQ(run.con.output, expected);
}

TEST(Carve, AtEachPauseTheListOnDiskIsTheRunsOwnSoFar) {
  const bytes whole = fixture::expected_list(example_sides(), true);
  carve_run run(fixture::image(example_sides(), true));
  // 5000 bytes against the 419 of the new list, so a run that wrote over the old list without
  // cutting it would leave a tail of L's at a pause.
  run.fs.contents["filelist.txt"] = bytes(5000, 'L');  // an earlier, longer list
  // Where the list stands at each of the five pauses: after the side record,
  // the two counted files' records, the hidden file's, the trailer's first
  // line, and at the end all of it, the side count included.
  const std::size_t expected_lengths[] = {18 + 202, 18 + 202 + 2 * 55, 18 + 202 + 3 * 55, 18 + 202 + 3 * 55 + 32,
                                          whole.size()};
  std::vector<bytes> seen;
  // The callback looks at the folder while the run waits, which is the only way to see the list
  // half done; after go() only the finished list is left. It copies the bytes, since the run goes
  // on changing the file.
  run.con.at_each_pause = [&] { seen.push_back(run.fs.contents.at("filelist.txt")); };
  run.go();
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(seen.size(), std::size(expected_lengths));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    bytes expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(expected_lengths[i]));
    // The count byte stays NUL until the list is finished, so a list with a NUL at index 7 belongs
    // to a split that did not reach its end. The last pause is left out because the count is in
    // place by then.
    if (i + 1 < seen.size()) expected[7] = '\0';
    EXPECT_EQ(seen[i], expected) << "pause " << i + 1;
  }
  EXPECT_EQ(run.file("filelist.txt"), whole);
}

// Two ways of echoing are held apart. In the release field 0x03 and 0x10 become (3) and (10), in
// hexadecimal without padding; in the created field the byte 0x00 goes out raw with a space after
// it. The list is not touched by this: it keeps the name's raw bytes and the hexadecimal digits of
// the others.
TEST(Carve, EchoesControlBytesInParenthesesExceptInCreated) {
  fixture::side s;
  s.disk_name = std::string("A\0\x1f ", 4);
  s.unknown_5 = {0x41, 0x00, 0x42, 0x1f, 0x20};
  s.release = {0x61, 0x03, 0x10};
  s.created = {0x49, 0x61, 0x00};
  s.side_number = 0x12;
  carve_run run(fixture::image({s}, false));
  run.go();
  const std::string& out = run.con.output;
  EXPECT_NE(out.find("MAKER:31\nA(0)(1f) \n"), std::string::npos);
  EXPECT_NE(out.find("SIDE 12\n"), std::string::npos);
  EXPECT_NE(out.find("Unknown \nA (0)B (1f)  \n"), std::string::npos);
  EXPECT_NE(out.find("Release \na(3)(10)\n"), std::string::npos);
  EXPECT_NE(out.find(std::string("Created \nI a \0 \n", 16)), std::string::npos);
  const std::string list = fixture::to_string(run.file("filelist.txt"));
  // The offsets skip the 10-byte sides line, as there is no image header, and then count within
  // the side record. The name follows the 11-byte maker line. The side line follows at 11 + 6 + 14
  // = 31.
  EXPECT_EQ(list.substr(10 + 11, 4), std::string("A\0\x1f ", 4));
  // The console shows both digits of 0x12, while the list line has one, which keeps it at nine
  // bytes and the lines after it at their offsets.
  EXPECT_EQ(list.substr(10 + 31, 9), "[SIDE]1\r\n");
  EXPECT_EQ(list.substr(10 + 88, 23), "[????]41 00 42 1f 20 \r\n");
  EXPECT_EQ(list.substr(10 + 111, 17), "[RELEASE]610310\r\n");
}

// Its blocks after the file amount block are the side's rest: they come
// back unchanged, though no file is taken out of them.
TEST(Carve, SideWithNoFilesEndsAfterItsHeader) {
  fixture::side s;
  s.files = {{0x00, 0x00, "LOADER  ", 0, 0, fixture::pattern(5, 1)}};
  s.file_count = 0;
  carve_run run(fixture::image({s}, false));
  run.go();
  const std::string& out = run.con.output;
  // The uncounted file takes 17 + 5 = 22 bytes from 0x3a on, and these become the rest. With a
  // count of 0 no hidden file is looked for, although a file header block stands right there. The
  // tally stays at the 57 of an empty side.
  EXPECT_NE(out.find("FILE COUNT:0\nStarting files." + pause_text +
                     "The side holds 22 more bytes after its files, from 3a: saved to REST.dka.\n"
                     "Total Disk space used:39(57)\n"),
            std::string::npos);
  const std::string list = fixture::to_string(run.file("filelist.txt"));
  // The first line of the trailer has 30 characters before its line end whatever the tally. The
  // text here has 28, so two NULs fill it up; a longer text is cut, as
  // WritesTheSideTrailerCutAtThirtyBytes shows.
  EXPECT_EQ(list.substr(10 + 202), std::string("[DISK SPACE USED] 39 (00057)\0\0\r\n\r\n", 34));
  EXPECT_EQ(run.fs.contents.size(), 3u);
  const bytes whole = fixture::image({s}, false);
  EXPECT_EQ(run.file("REST.dka"), bytes(whole.begin() + 58, whole.begin() + 58 + 0x16));
}

// A count above the files on the side is no error: the split says how many it found, skips the
// test for hidden files and goes on to the trailer. Ten files of 3 bytes end at 58 + 10 * 20 =
// 258, hence 102:0.
TEST(Carve, CountAboveTheFilesEndsTheSideWhereItsFilesEnd) {
  std::vector<fixture::disk_file> ten;
  for (std::uint8_t i = 0; i < 10; ++i) ten.push_back(fixture::numbered_file(i, 3));
  fixture::side far_above = fixture::with_files(ten);
  far_above.file_count = 0x10;
  fixture::side none;
  none.file_count = 2;
  const struct {
    const char* name;
    fixture::side side;
    bool image_header;
    std::string after_last_file;  // up to the trailer
  } cases[] = {
      {"a real disk: 5 files, counted 6", fixture::count_above_files_side(), true,
       "24cd:0\nThe side holds 5 of its 6 counted files.\n"},
      {"10 files, counted 16", far_above, false, "102:0\nThe side holds 10 of its 16 counted files.\n"},
      {"no file, counted 2", none, false, "3a:0\nThe side holds 0 of its 2 counted files.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes image = fixture::image({c.side}, c.image_header);
    carve_run run(image);
    run.go();
    ASSERT_EQ(run.status, 0);
    const std::string tail = c.after_last_file + pause_text + text::format("Total Disk space used:%x(%d)\n", c.side.tally(), c.side.tally()) +
                             "End of disk side.\n" + pause_text + "Sides 1\n" + pause_text;
    const std::string& out = run.con.output;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // Starting files, the missing file, the trailer, the end: no hidden-file test.
    EXPECT_EQ(run.con.pauses, 4);
    // The list has to keep the side's own count, not the number of files found; otherwise the
    // merge below could not give back the same file amount block.
    EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list({c.side}, c.image_header));
    EXPECT_EQ(run.fs.contents.size(), 2 + c.side.files.size());
    for (const auto& f : c.side.files) EXPECT_EQ(run.file(file_names::dump_file_name(f.number, 'a')), f.data);

    console::memory_console weave_con("new.fds\n");
    EXPECT_EQ(weave::run(run.fs, weave_con), 0);
    EXPECT_EQ(run.file("new.fds"), image) << "the round trip gives back the image";
  }
}

// The disk says it before the first file is written: the folder, an
// earlier split's list, dump files and rest file in it, stays as it was.
TEST(Carve, TwoFilesOfOneNumberOnASideAreRefusedBeforeAnyFileIsWritten) {
  const struct {
    const char* name;
    fixture::side side;
  } cases[] = {
      {"two counted files",
       fixture::with_files({fixture::numbered_file(5, 10), fixture::numbered_file(1, 4), fixture::numbered_file(5, 20)})},
      {"a counted and a hidden file",
       fixture::with_files({fixture::numbered_file(5, 10), fixture::numbered_file(1, 4), fixture::numbered_file(5, 20)}, 1)},
      {"two hidden files",
       fixture::with_files({fixture::numbered_file(1, 4), fixture::numbered_file(5, 10), fixture::numbered_file(5, 20)}, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::side with_rest = fixture::with_files({fixture::numbered_file(5, 7)});
    with_rest.rest = fixture::pattern(30, 4);
    carve_run run(fixture::image({with_rest, c.side}, false));
    run.fs.contents["filelist.txt"] = to_bytes("an earlier split's list");
    run.fs.contents["05.dka"] = to_bytes("an earlier 05.dka");
    run.fs.contents["05.dkb"] = to_bytes("an earlier 05.dkb");
    run.fs.contents["REST.dkb"] = to_bytes("an earlier rest");
    const auto before = run.fs.contents;
    run.go();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.con.output, banner + "ERROR! Side b holds two files numbered 05.\n"
                                       " Both would be saved to 05.dkb.\n" + pause_text);
    EXPECT_EQ(run.fs.contents, before) << "no file of the folder is written or removed";
  }
}

// The number is shown as the dump file's name spells it.
TEST(Carve, TwoFilesNumberedWithALetterAreNamedInUpperCase) {
  // 0x0A is the smallest number whose name holds a letter. The message must give 0A as in 0A.dka,
  // unlike the lower-case hexadecimal of the list and of the positions.
  carve_run run(fixture::image({fixture::with_files({fixture::numbered_file(0x0A, 3), fixture::numbered_file(0x0A, 4)})}, false));
  run.go();
  EXPECT_EQ(run.status, 1);
  const std::string tail = "ERROR! Side a holds two files numbered 0A.\n Both would be saved to 0A.dka.\n" + pause_text;
  ASSERT_GE(run.con.output.size(), tail.size());
  EXPECT_EQ(run.con.output.substr(run.con.output.size() - tail.size()), tail);
}

TEST(Carve, UnwritableDumpFileStopsWithTheRecordInTheList) {
  carve_run run(fixture::image(example_sides(), false));
  // A folder of that name makes the opening of the dump file fail, which has a message of its own.
  // The full disk of the next test lets the file open and fails it later, at the close.
  run.fs.folders.insert("01.dka");
  run.go();
  EXPECT_EQ(run.status, 1);
  const std::string& out = run.con.output;
  const std::string tail = "01.dka\nCannot save to file 01.dka\n Read-only set? Not enough disk space?\n" + pause_text;
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  const std::string list = fixture::to_string(run.file("filelist.txt"));
  // Two records, though only 00.dka was saved: a file's record is written before its dump file.
  EXPECT_EQ(list.size(), 10u + 202 + 2 * 55);
  EXPECT_EQ(list[7], '\0');
  EXPECT_EQ(list.substr(list.size() - 55, 6), "[FILE]");
  EXPECT_TRUE(run.fs.contents.count("00.dka"));
}

TEST(Carve, DumpFileThatCannotBeWrittenWholeIsAFailedClose) {
  carve_run run(fixture::image(example_sides(), false));
  run.fs.full.insert("00.dka");
  run.go();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.con.output.find("00.dka\nError closing 00.dka file.\n Not enough disk space?\n" + pause_text),
            std::string::npos);
  EXPECT_EQ(run.file("filelist.txt").size(), 10u + 202 + 55);
}

// The list is on disk, saying it is not finished, before any dump file:
// a list that takes no byte stops the split before the first.
TEST(Carve, ListThatCannotBeWrittenIsAFailure) {
  carve_run run(fixture::image(example_sides(), false));
  run.fs.full.insert("filelist.txt");
  run.go();
  EXPECT_EQ(run.status, 1);
  const std::string tail =
      " (best if filenames don't have spaces)\nError writing FILELIST.TXT.\n Not enough disk space?\n" + pause_text;
  EXPECT_EQ(run.con.output.substr(run.con.output.size() - tail.size()), tail);
  EXPECT_FALSE(run.fs.contents.count("00.dka"));
}

TEST(Carve, FailureWhileTheListIsOnAFullDiskPrintsBothMessages) {
  // The disk fills at the list's write before the first dump file.
  files::memory_file_system clean;
  clean.contents["game.fds"] = fixture::image(example_sides(), false);
  console::memory_console quiet("game.fds\n");
  ASSERT_EQ(carve::run(clean, quiet), 0);
  std::vector<std::string> operations;  // the record without the folder's lock
  std::copy_if(clean.record.begin(), clean.record.end(), std::back_inserter(operations),
               [](const std::string& entry) { return !entry.ends_with("lock ."); });
  const auto first_dump = std::find(operations.begin(), operations.end(), "create 00.dka");
  const auto last_list_write = std::find(std::make_reverse_iterator(first_dump), operations.rend(), "write filelist.txt");
  ASSERT_NE(last_list_write, operations.rend());
  carve_run run(fixture::image(example_sides(), false));
  run.fs.fail_at = static_cast<int>(operations.rend() - last_list_write);
  run.fs.folders.insert("01.dka");
  run.go();
  EXPECT_EQ(run.status, 1);
  const std::string tail = "01.dka\nCannot save to file 01.dka\n Read-only set? Not enough disk space?\n"
                           "Error writing FILELIST.TXT.\n Not enough disk space?\n" + pause_text;
  EXPECT_TRUE(run.con.output.ends_with(tail)) << run.con.output;
}

// An answer meets the limits of the system's names, as a name given on the
// command line does: 255 bytes a name, and a path shorter than PATH_MAX.
TEST(Carve, RefusesAnswersTooLongAndMissingAnswers) {
  // One byte over the limit of 255 for a name.
  const std::string long_name(256, 'x');
  std::string kana;
  // The limit counts bytes, not characters: with ".fds" this name has 104 characters, well below
  // 255, but 304 bytes.
  for (int i = 0; i < 100; ++i) kana += "\xE3\x81\x82";  // 100 characters in 300 bytes
  std::string long_path;
  while (long_path.size() < 4094) long_path += "d/";
  long_path += "xx";  // 4096 bytes, each part short
  const std::string one_name = " The name is longer than the file system takes (%zu bytes in one name, 255 at most).\n";
  const struct {
    std::string input;
    std::string shown;
    std::string why;
  } cases[] = {{long_name + "\n", long_name, text::format(one_name.c_str(), std::size_t{256})},
               {"roms/" + long_name + "/x.fds\n", "roms/" + long_name + "/x.fds",
                text::format(one_name.c_str(), std::size_t{256})},
               {kana + ".fds\n", kana + ".fds", text::format(one_name.c_str(), std::size_t{304})},
               {long_path + "\n", long_path,
                " The name is longer than the file system takes (4096 bytes in one path).\n"},
               {"", "", " Correct spelling?\n"},
               {"  \n", "", " Correct spelling?\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.substr(0, 20));
    carve_run run(fixture::image(example_sides(), false), c.input);
    // The image is stored under the long name too, so the run can fail only on the length and not
    // because the file is missing. Nothing is stored for the empty answers: no input at all, and a
    // line of blanks, which is shown as an empty name.
    if (!c.shown.empty()) run.fs.contents[c.shown] = fixture::image(example_sides(), false);
    run.go();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.con.output, banner + "Error opening file." + c.shown + "\n" + c.why + pause_text);
    EXPECT_FALSE(run.fs.contents.count("filelist.txt"));
  }
}

// What the file system takes opens at the prompt: a name of 255 bytes, and
// a path of more than 259 characters whose parts are short.
TEST(Carve, AcceptsAnswersAsLongAsTheFileSystemTakes) {
  std::string long_path;
  while (long_path.size() < 300) long_path += "folder/";
  long_path += "game.fds";
  std::string path_most;
  while (path_most.size() < 4093) path_most += "d/";
  path_most += "x";  // 4095 bytes
  for (const std::string& name : {std::string(255, 'x'), long_path, path_most}) {
    SCOPED_TRACE(name.size());
    // The name is given without a line end, so the answer is also ended by the end of the input.
    // The empty game.fds is not the file asked for; the image is stored under the name below.
    carve_run run(bytes{}, name);
    run.fs.contents[name] = fixture::image(example_sides(), false);
    run.go();
    EXPECT_EQ(run.status, 0) << run.con.output.substr(0, 400);
  }
}

TEST(Carve, RefusesMoreThan255SidesBeforeTouchingTheList) {
  // One byte past 255 sides, without and behind an image header.
  const bytes images[] = {bytes(255 * 65500 + 1, 0), bytes(16 + 255 * 65500 + 1, 'F')};
  for (const bytes& image : images) {
    carve_run run(image);
    // The check must come before the list is opened for writing, or a refused image would cost the
    // user the list of an earlier split.
    run.fs.contents["filelist.txt"] = to_bytes("old list");
    run.go();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.con.output, banner +
                                  "Image game.fds has more than 255 sides.\n"
                                  " A file list holds 255 sides at most.\n" +
                                  pause_text);
    EXPECT_EQ(run.file("filelist.txt"), to_bytes("old list"));
  }
}

bytes with_byte_after(bytes image) {
  image.push_back(0);
  return image;
}

TEST(Carve, SideCountsAtTheirEdges) {
  const struct {
    const char* name;
    bytes image;
    int sides;
  } cases[] = {
      {"255 sides are split, not refused", fixture::image(std::vector<fixture::side>(255), false), 255},
      {"one side and one byte are two sides", with_byte_after(fixture::image({fixture::side{}}, false)), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    carve_run run(c.image);
    run.go();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.file("filelist.txt").at(7), c.sides);
    const std::string end = "Sides " + std::to_string(c.sides) + "\n" + pause_text;
    EXPECT_TRUE(run.con.output.ends_with(end));
  }
}

TEST(Carve, ImageOf128SidesSplitsAndMergesBack) {
  // The side count byte is 0x80 or more.
  std::vector<fixture::side> sides;
  for (int k = 0; k < 128; ++k) sides.push_back(fixture::with_files({fixture::numbered_file(static_cast<std::uint8_t>(k), 3)}));
  const bytes image = fixture::image(sides, true);
  carve_run run(image);
  run.go();
  ASSERT_EQ(run.status, 0);
  // 128 no longer fits a signed char. A count read back with its sign would be negative, so the
  // merge below checks the reading as well as the writing.
  EXPECT_EQ(run.file("filelist.txt").at(7), 0x80);
  console::memory_console weave_con("new.fds\n");
  EXPECT_EQ(weave::run(run.fs, weave_con), 0);
  EXPECT_TRUE(run.file("new.fds") == image);
}

// The side letter starts at "a" and runs on through the byte values, past 255 and round to 0: for
// side 218, 97 + 217 - 256 = 58, which is ":", and for side 252, 97 + 251 - 256 = 92, the
// backslash.
TEST(Carve, SideLetterThatNamesNoFileStopsTheSplitBeforeItWrites) {
  // Side 218's letter is ":", side 252's "\": neither may stand in a name
  // of the folder, on any system.
  for (const int sides : {218, 252}) {
    SCOPED_TRACE(sides);
    std::vector<fixture::side> image_sides(static_cast<std::size_t>(sides));
    // Only the last side has a file. In the case of 252 sides, side 218 has the unusable letter
    // too but needs no name, so the run must get past it and complain about side 252.
    image_sides.back() = fixture::with_files({fixture::numbered_file(0, 3)});
    carve_run run(fixture::image(image_sides, false));
    run.go();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.con.output.ends_with(
        text::format("\nERROR! The dump files of side %d cannot be named (side letter %02x).\n", sides,
                     static_cast<std::uint8_t>(disk::side_letter(sides - 1))) +
        pause_text))
        << run.con.output.substr(run.con.output.size() - 200);
    // Not even filelist.txt is there, so the names are checked before the list is created.
    EXPECT_EQ(run.fs.contents.size(), 1u) << "the image alone";
  }
}

// The check tells of the side a split refuses, and of no other: a side
// of letter 2f that holds only a rest, in an image of 255 sides, which a
// list holds.
TEST(Carve, TheCheckFlagsTheSidesTheSplitRefusesAndNoMore) {
  std::vector<fixture::side> sides(255);
  const std::size_t slash = 0x2f + 0x100 - 'a';  // side 207's letter is "/"
  sides[slash].rest = {0x4e, 0x4f, 0x54, 0x45};
  const bytes image = fixture::image(sides, false);
  const disk::image model = disk::decode(image, false);
  // The findings of what the split refuses.
  const auto refusals = [](const disk::image& m) {
    std::vector<std::string> told;
    for (const check::finding& f : check::findings_of(m, path_rules::this_system)) {
      if (f.code == "too-many-sides" || f.code == "side-letter-names-no-file" || f.code == "file-number-twice") {
        told.push_back(std::string(f.code) + " " + std::to_string(f.side.value_or(-1)));
      }
    }
    return told;
  };
  EXPECT_EQ(refusals(model), (std::vector<std::string>{"side-letter-names-no-file 206"}));

  carve_run run(image);
  run.go();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.con.output.find("ERROR! The dump files of side 207 cannot be named"), std::string::npos)
      << run.con.output.substr(run.con.output.size() - 200);
  EXPECT_EQ(run.fs.contents.size(), 1u) << "the image alone";

  // With the rest gone, both take the image.
  sides[slash].rest.clear();
  const bytes whole = fixture::image(sides, false);
  EXPECT_TRUE(refusals(disk::decode(whole, false)).empty()) << "no too-many-sides for 255";
  bytes one_more = whole;
  one_more.push_back(0);
  EXPECT_EQ(refusals(disk::decode(one_more, false)), (std::vector<std::string>{"too-many-sides -1"}));
  carve_run again(whole);
  again.go();
  EXPECT_EQ(again.status, 0);
}

// A file larger than a list's sides is read no further, and told by its
// own size and sides.
TEST(Carve, TheCheckTellsAFileTooLargeByItsOwnSize) {
  files::memory_file_system fs;
  fixture::side quiet = fixture::with_files({fixture::numbered_file(0, 10)});
  quiet.side_number = 1;
  const std::vector<fixture::side> sides(256, quiet);
  bytes first = fixture::image(sides, false);
  first.resize(disk::largest_image + 1, 0);
  fs.contents["big.fds"] = first;
  fs.sizes["big.fds"] = 300ull * 65500 + 7;
  console::memory_console con("");
  program::settings settings;
  settings.check = true;
  settings.images = {"big.fds"};
  EXPECT_EQ(carve::run(fs, con, settings), 3);
  EXPECT_NE(con.output.find("big.fds: warning: the image has 301 sides (19650007 bytes); a file list holds 255 at "
                            "most [too-many-sides]\n"),
            std::string::npos)
      << con.output.substr(0, 600);
  EXPECT_NE(con.output.find("the image's 19650007 bytes are no whole number"), std::string::npos);
  // Only the first 255 sides are read; a file that cannot be read whole
  // gives no CRC32 of its first bytes.
  EXPECT_NE(con.output.find("big.fds: 301 sides, 255 files in the first 255 (no CRC32: the file is too large to read "
                            "whole); "),
            std::string::npos)
      << con.output.substr(con.output.size() - 300);
}

// A file of 257 sides: its CRC32s are the whole file's, and the summary
// and the sides agree on what was read.
TEST(Carve, TheCheckOfAFileTooLargeGivesTheWholeFilesCrc32s) {
  fixture::side quiet = fixture::with_files({fixture::numbered_file(0, 10)});
  quiet.side_number = 1;
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header ? "with a header" : "without");
    files::memory_file_system fs;
    const bytes image = fixture::image(std::vector<fixture::side>(257, quiet), header);
    fs.contents["big.fds"] = image;
    program::settings settings;
    settings.check = true;
    settings.images = {"big.fds"};
    console::memory_console con("");
    EXPECT_EQ(carve::run(fs, con, settings), 3);
    const std::string crcs = header ? text::format("CRC32 %08x; %08x without its header", crc::crc32(image),
                                                   crc::crc32(std::span(image).subspan(16)))
                                    : text::format("CRC32 %08x", crc::crc32(image));
    EXPECT_NE(con.output.find("big.fds: 257 sides, 255 files in the first 255 (" + crcs + "); "), std::string::npos)
        << con.output.substr(con.output.size() - 300);
    settings.json = true;
    console::memory_console json_con("");
    carve::run(fs, json_con, settings);
    const auto document = nlohmann::json::parse(json_con.output);
    EXPECT_EQ(document["summary"]["sides"], 257);
    EXPECT_EQ(document["summary"]["sides_read"], 255);
    EXPECT_EQ(document["sides"].size(), 255u);
    EXPECT_EQ(document["summary"]["files"], 255);
    EXPECT_EQ(document["crc32"]["image"], text::format("%08x", crc::crc32(image)));
  }
}

TEST(Carve, WritesTheSideTrailerCutAtThirtyBytes) {
  // A file of 40000 bytes and a second counted one whose size runs past the
  // side push the tally past 65535 (a hidden file could not: one that would
  // run past its side is none).
  fixture::side s;
  s.files = {{0x00, 0x00, "BIG     ", 0, 0, bytes(40000, 0x11)}};
  s.file_count = 2;
  bytes image = fixture::image({s}, false);
  // The second file's header: its data run past the end of the image and
  // read as 0xFF.
  const std::size_t after = 58 + 17 + 40000;
  image[after] = 3;
  image[after + 1] = 1;  // file number
  image[after + 13] = 0xa0;
  image[after + 14] = 0x63;  // size 0x63a0 = 25504
  carve_run run(image);
  run.go();
  ASSERT_EQ(run.status, 0);
  const int tally = 57 + 17 + 40000 + 17 + 25504;
  ASSERT_EQ(tally, 0x1003b);
  const std::string list = fixture::to_string(run.file("filelist.txt"));
  EXPECT_EQ(list.substr(list.size() - 34), "[DISK SPACE USED] 1003b (65595\r\n\r\n");
  bytes expected_data = image;
  expected_data.erase(expected_data.begin(), expected_data.begin() + after + 17);
  expected_data.resize(25504, 0xFF);
  EXPECT_EQ(run.file("01.dka"), expected_data);
}

}  // namespace

namespace {

// Builds the line that the split prints for a CRC that does not match. The position has no
// padding, while both CRCs have four digits, so a null CRC reads 0000.
std::string crc_line(unsigned block, unsigned stored, unsigned computed) {
  char line[80];
  std::snprintf(line, sizeof line, "CRC of the block at %x: %04x stored, %04x computed.\n", block, stored, computed);
  return line;
}

// The echo of example_sides()' disk info block, from the maker on.
const std::string example_disk_info_echo =
    "MAKER:31\nABC \nVERSION 0\nSIDE 0\nDISK 0\nERROR 9 0\nERROR 10 0\nBoot file f\n"
    "Unknown \n\xff \xff \xff \xff \xff \nRelease \n(1)(2)(3)\nCreated \n\x04 \x05 \x06 \n"
    "Unknown \n !\"#$%&'()*+,-./012\n";

// A QD file changes the positions and nothing else: list and dump files are those of the plain
// image, and the tally leaves the CRC bytes out. The second file header block is at 0x3e + 21 +
// 0x800 = 0x853, shown as 854. The side's end at 1445 equals that of the plain image with a header
// because eight CRCs take 16 bytes, as the header does.
TEST(Carve, QdImageSplitsIntoTheListOfTheSameDiskWithPositionsInTheQdFile) {
  // Known by what it holds, whatever its name.
  carve_run run(fixture::qd_image(example_sides()));
  run.go();
  ASSERT_EQ(run.status, 0);
  // Each block is followed by 2 CRC bytes: the first file header block
  // starts at 3e, each file takes 21 bytes more than its data.
  const std::string expected = banner + "QD\n" + example_disk_info_echo +
                               "FILE COUNT:2\n"
                               "Starting files." +
                               pause_text +
                               ".FDS FILE    3f -- FILE 0 ID # 0 LOADER   RAM 6000  SIZE  800 RAM 00.dka\n"
                               ".FDS FILE   854 -- FILE 1 ID # 1 CHR      RAM    0  SIZE  bb8 VRAM (TILES) 01.dka\n"
                               "1420:3\n"
                               "Hidden File.\n" +
                               pause_text +
                               ".FDS FILE  1421 -- FILE 2 ID # 5 EXTRA    RAM 7000  SIZE   10 RAM 02.dka\n"
                               "1445:0\n" +
                               pause_text +
                               "Total Disk space used:1434(5172)\n"
                               "End of disk side.\n" +
                               pause_text + "Sides 1\n" + pause_text;
  EXPECT_EQ(run.con.output, expected);
  EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list(example_sides(), false));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.file(file_names::dump_file_name(static_cast<std::uint8_t>(i), 'a')), example_sides()[0].files[i].data);
  }
}

TEST(Carve, QdImageIsKnownByItsFirstCrcWhateverItsFileAmountCode) {
  const bytes qd = fixture::qd_image({fixture::with_files({fixture::numbered_file(0, 3)})});
  bytes one_byte_more = qd;
  one_byte_more.push_back(0);
  // A wrong file amount block's code is told as one: the image stays QD,
  // by the disk info block's CRC, or by its whole QD sides when that CRC
  // is wrong too.
  bytes no_code_2 = qd;
  no_code_2[58] = 0x09;
  bytes no_code_no_crc = no_code_2;
  no_code_no_crc[56] ^= 0xFF;
  bytes plain_no_code = fixture::image({fixture::with_files({fixture::numbered_file(0, 3)})}, false);
  plain_no_code[56] = 0x09;
  bytes headered(16, 0);
  headered[0] = 'F';
  headered.insert(headered.end(), qd.begin(), qd.end() - 16);
  const struct {
    const char* name;
    bytes image;
    bool qd;
  } cases[] = {
      {"a QD image", qd, true},
      {"two QD sides", fixture::qd_image({fixture::side{}, fixture::side{}}), true},
      {"a byte more than a side", one_byte_more, true},
      {"cut short", bytes(qd.begin(), qd.begin() + 100), true},
      {"a file amount block code 09", no_code_2, true},
      {"a file amount block code 09 and a wrong first CRC", no_code_no_crc, true},
      {"a file amount block code 09, cut short", bytes(no_code_2.begin(), no_code_2.begin() + 100), true},
      {"the same with a wrong first CRC", bytes(no_code_no_crc.begin(), no_code_no_crc.begin() + 100), false},
      {"a plain image whose file amount block code is 09", plain_no_code, false},
      {"behind an image header", headered, false},
      {"a plain image", fixture::image({fixture::with_files({fixture::numbered_file(0, 3)})}, false), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    carve_run run(c.image);
    run.go();
    EXPECT_EQ(run.con.output.find(banner + "QD\n") == 0, c.qd);
  }
}

// A stored CRC that differs from the block's (0000 among them) is told
// after the block's own console line: the disk info block's after its last
// field, the file amount block's after the file count, a file's blocks
// after the file's line. The split goes on, and merged the QD comes back
// with computed CRCs.
TEST(Carve, WrongOrNullCrcIsToldAfterItsBlocksLineAndTheSplitGoesOn) {
  const std::vector<fixture::side> sides = example_sides();
  const bytes good = fixture::qd_image(sides);
  const bytes blocks = sides[0].blocks();  // the plain blocks, for the CRCs
  // Offsets here are those of the plain blocks, which have no CRCs between them, while crc_at and
  // the printed positions are those of the QD image. The first file's data block is at 58 + 16
  // here and at 0x3e + 18 there, and its length of 0x801 is the block code plus 0x800 bytes of
  // data.
  const auto crc_of = [&](std::size_t from, std::size_t length) {
    return fixture::qd_block_crc(bytes(blocks.begin() + static_cast<std::ptrdiff_t>(from),
                                       blocks.begin() + static_cast<std::ptrdiff_t>(from + length)));
  };
  const struct {
    const char* name;
    std::size_t crc_at;  // in the QD image
    std::uint16_t stored;
    std::string line;
    std::string after;
  } cases[] = {
      {"null on the disk info block", 56, 0, crc_line(0, 0, crc_of(0, 56)), "Unknown \n !\"#$%&'()*+,-./012\n"},
      {"wrong on the file amount block", 60, 0x1234, crc_line(0x3a, 0x1234, crc_of(56, 2)), "FILE COUNT:2\n"},
      {"wrong on a file header block", 0x3e + 16, 0xffff, crc_line(0x3e, 0xffff, crc_of(58, 16)), "RAM 00.dka\n"},
      {"wrong on a file data block", 0x3e + 18 + 0x801, 0,
       crc_line(0x3e + 18, 0, crc_of(58 + 16, 0x801)), "RAM 00.dka\n"},
      {"wrong on the hidden file's data block", 0x1420 + 18 + 0x11, 0x0001,
       crc_line(0x1420 + 18, 1, crc_of(58 + 17 + 0x800 + 17 + 0xbb8 + 16, 0x11)), "RAM 02.dka\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes image = good;
    // A CRC is stored with its low byte first.
    image[c.crc_at] = static_cast<std::uint8_t>(c.stored & 0xff);
    image[c.crc_at + 1] = static_cast<std::uint8_t>(c.stored >> 8);
    carve_run run(image);
    run.go();
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.con.output;
    EXPECT_NE(out.find(c.after + c.line), std::string::npos) << out;
    // The first and the last match are the same one, so one wrong CRC gives one line and the
    // blocks after it are still read at the right places.
    EXPECT_EQ(out.find("CRC of"), out.rfind("CRC of"));  // that block only
    EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list(sides, false));
    console::memory_console con("new.qd\n");
    EXPECT_EQ(weave::run(run.fs, con), 0);
    // The result equals the good image, not the one that was split: a wrong CRC is told on the
    // console but not kept. The list is the same as for a plain image, so the QD form comes from
    // the name given to the merge.
    EXPECT_TRUE(run.file("new.qd") == good);
  }
}

// The split tells each wrong code after its block's line and writes what
// it writes for the same disk with its own codes: the fields stand where
// they stand.
TEST(Carve, AWrongBlockCodeIsToldAfterItsBlocksLineAndTheSplitGoesOn) {
  const std::vector<fixture::side> sides = example_sides();
  const struct {
    const char* name;
    std::function<void(fixture::side&)> damage;
    std::string after;
    std::string line;
  } cases[] = {
      {"the disk info block's", [](fixture::side& s) { s.disk_info_code = 0x05; }, "!\"#$%&'()*+,-./012\n",
       "The disk information block's code is 05, not 01: the BIOS stops with error 22.\n"},
      {"the file amount block's", [](fixture::side& s) { s.file_amount_code = 0x09; }, "FILE COUNT:2\n",
       "The file amount block's code is 09, not 02: the BIOS stops with error 23.\n"},
      {"a counted file's data block", [](fixture::side& s) { s.files[1].data_code = 0x07; }, "(TILES) 01.dka\n",
       "Its data block's code is 07, not 04: the BIOS stops with error 25 reading 01.dka.\n"},
      {"the hidden file's data block", [](fixture::side& s) { s.files[2].data_code = 0x05; }, "RAM 02.dka\n",
       "Its data block's code is 05, not 04; the BIOS reads no hidden file.\n"},
  };
  for (const auto& c : cases) {
    for (const bool qd : {false, true}) {
      if (qd && std::string(c.name) == "the file amount block's") continue;  // a QD image is known by that code
      SCOPED_TRACE(std::string(c.name) + (qd ? ", QD" : ""));
      const std::vector<fixture::side> damaged = fixture::edited(sides, [&](auto& all) { c.damage(all[0]); });
      carve_run run(qd ? fixture::qd_image(damaged) : fixture::image(damaged, true));
      run.go();
      EXPECT_EQ(run.status, 0);
      const std::string& out = run.con.output;
      EXPECT_NE(out.find(c.after + c.line), std::string::npos) << out;
      EXPECT_EQ(out.find("code is"), out.rfind("code is"));
      EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list(sides, !qd));
      for (const auto& f : sides[0].files) EXPECT_EQ(run.file(file_names::dump_file_name(f.number, 'a')), f.data);
    }
  }
}

// A side number, disk number or type of 10 or more takes two digits where
// the list holds one: the split tells it on a line after the field's echo,
// writes the list by its layout all the same, and goes on.
TEST(Carve, AValueTheListCannotHoldWholeIsToldAfterItsEchoAndTheSplitGoesOn) {
  const std::vector<fixture::side> sides = example_sides();
  const struct {
    const char* name;
    std::function<void(fixture::side&)> edit;
    std::string after;  // the echo the lines follow
    std::string lines;
  } cases[] = {
      {"a side number of 12", [](fixture::side& s) { s.side_number = 0x12; }, "SIDE 12\n",
       "WARNING! The side number of side a is 12; the list holds only its first digit, so the merge will write "
       "01.\n"},
      {"a disk number of 10", [](fixture::side& s) { s.disk_number = 0x10; }, "DISK 10\n",
       "WARNING! The disk number of side a is 10; the list holds only its first digit, so the merge will write "
       "01.\n"},
      {"a disk number of ff", [](fixture::side& s) { s.disk_number = 0xff; }, "DISK ff\n",
       "WARNING! The disk number of side a is ff; the list holds only its first digit, so the merge will write "
       "0f.\n"},
      {"a counted file's type of 12", [](fixture::side& s) { s.files[1].type = 0x12; }, "(NAME TABLE) 01.dka\n",
       "WARNING! The type of 01.dka is 12; the list holds only its first digit, so the merge will write 01.\n"},
      {"the hidden file's type of 20", [](fixture::side& s) { s.files[2].type = 0x20; }, "(NAME TABLE) 02.dka\n",
       "WARNING! The type of 02.dka is 20; the list holds only its first digit, so the merge will write 02.\n"},
      {"values of one digit", [](fixture::side& s) {
         s.side_number = 0x0f;
         s.disk_number = 0x0f;
         s.files[0].type = 0x0f;
       }, "", ""},
  };
  for (const auto& c : cases) {
    for (const bool qd : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (qd ? ", QD" : ""));
      const std::vector<fixture::side> edited = fixture::edited(sides, [&](auto& all) { c.edit(all[0]); });
      carve_run run(qd ? fixture::qd_image(edited) : fixture::image(edited, true));
      run.go();
      EXPECT_EQ(run.status, 0);
      const std::string& out = run.con.output;
      EXPECT_NE(out.find(c.after + c.lines), std::string::npos) << out;
      EXPECT_EQ(out.find("WARNING!"), c.lines.empty() ? std::string::npos : out.find(c.after) + c.after.size());
      EXPECT_EQ(out.find("WARNING!"), out.rfind("WARNING!"));
      EXPECT_TRUE(out.ends_with("Sides 1\n" + pause_text));
      EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list(edited, !qd));
      for (const auto& f : edited[0].files) EXPECT_EQ(run.file(file_names::dump_file_name(f.number, 'a')), f.data);
    }
  }
}

// A side's first block as the split and the check tell it: a side whose
// *NINTENDO-HVC* stands is a disk side whatever its code, split with the
// code's line and checked as a block-code; a side without it is named so
// by both; a file where no side holds it is refused by both.
TEST(Carve, TheSplitAndTheCheckTellASidesFirstBlockAlike) {
  const std::vector<fixture::side> two = fixture::edited(example_sides(), [](auto& s) {
    s.push_back(s[0]);
    s[1].side_number = 1;
  });
  // The text's first byte on side `index`, after the image header.
  const auto text_broken = [](bytes image, int index) {
    image[16 + static_cast<std::size_t>(index) * 65500 + 1] = 'X';
    return image;
  };
  const std::string no_info = "Side b does not begin with a disk information block.\n";
  const std::string no_info_a = "Side a does not begin with a disk information block.\n";
  const std::string code_line = "The disk information block's code is 05, not 01: the BIOS stops with error 22.\n";
  const struct {
    const char* name;
    bytes image;
    int status;
    std::string split_line;  // "" for neither line
    std::vector<std::string> codes;  // of the check's no-side, no-disk-info and block-code findings
  } cases[] = {
      {"a whole disk", fixture::image(two, true), 0, "", {}},
      {"the only side's code 05, its text standing",
       fixture::image(fixture::edited(example_sides(), [](auto& s) { s[0].disk_info_code = 0x05; }), true), 0,
       code_line, {"block-code"}},
      {"side b's code 05, its text standing",
       fixture::image(fixture::edited(two, [](auto& s) { s[1].disk_info_code = 0x05; }), true), 0, code_line,
       {"block-code"}},
      {"side b's text broken", text_broken(fixture::image(two, true), 1), 0, no_info, {"no-disk-info"}},
      {"side b's code 05 and its text broken",
       text_broken(fixture::image(fixture::edited(two, [](auto& s) { s[1].disk_info_code = 0x05; }), true), 1), 0,
       no_info, {"no-disk-info"}},
      {"the only side's text broken", text_broken(fixture::image(example_sides(), true), 0), 1,
       "ERROR! game.fds holds no disk side.\n", {"no-side"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    carve_run run(c.image);
    run.go();
    EXPECT_EQ(run.status, c.status);
    const std::string& out = run.con.output;
    for (const std::string& line : {no_info, no_info_a, code_line, std::string("ERROR! game.fds holds no disk side.\n")}) {
      EXPECT_EQ(out.find(line) != std::string::npos, line == c.split_line) << line << out;
    }
    std::vector<std::string> codes;
    const disk::image model = disk::decode(c.image, true);
    for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
      if (f.code == "no-side" || f.code == "no-disk-info" || f.code == "block-code") codes.emplace_back(f.code);
    }
    EXPECT_EQ(codes, c.codes);
  }
}

// A counted file whose header block's code is broken, with its data
// block's code after it: the side's files end there, and the rest holds it.
TEST(Carve, AHeaderBlockWithABrokenCodeIsToldWhereTheSidesFilesEnd) {
  fixture::side s = fixture::with_files({fixture::numbered_file(0, 16), fixture::numbered_file(1, 20),
                                         fixture::numbered_file(2, 30)});
  s.files[1].header_code = 0x07;
  carve_run run(fixture::image({s}, false));
  run.go();
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.con.output.find("5b:7\nThe side holds 1 of its 3 counted files.\n"
                                "Where its counted file 2 begins, at 5b, the header block's code is 07, not 03: the "
                                "BIOS stops with error 24 there; the split keeps the bytes from there in REST.dka.\n" +
                                pause_text),
            std::string::npos)
      << run.con.output;
  const bytes blocks = s.blocks();
  EXPECT_EQ(run.file("REST.dka"), bytes(blocks.begin() + 58 + 17 + 16, blocks.end()));
  EXPECT_EQ(run.file("00.dka"), s.files[0].data);
  EXPECT_EQ(run.fs.contents.size(), 4u);
}

// With no files on the side, the check of the file amount block must still take place, and its
// line comes between the file count and "Starting files.". The block is at 58, or 3a, and its CRC
// at 60 and 61.
TEST(Carve, NullCrcOfTheFileAmountBlockOfAnEmptySide) {
  bytes image = fixture::qd_image({fixture::side{}});
  image[60] = image[61] = 0;
  carve_run run(image);
  run.go();
  EXPECT_NE(run.con.output.find("FILE COUNT:0\nCRC of the block at 3a: 0000 stored, 3f5c computed.\nStarting files."),
            std::string::npos);
}

// A real homebrew disk: 5 files counted 6, then 8 bytes that a
// loader finds by scanning.
TEST(Carve, DataAfterTheFilesIsSavedToTheSidesRestFile) {
  fixture::side s = fixture::count_above_files_side();
  s.rest = {0x12, 0x50, 0x52, 0x4f, 0x54, 0x45, 0x43, 0x54};
  carve_run run(fixture::image({s}, true));
  run.go();
  ASSERT_EQ(run.status, 0);
  // The rest begins at the byte where the sixth file was looked for: 24cd:12 shows its first byte,
  // which is no file header code. The tally of 0x24bc leaves the rest out, and the image header
  // too: 0x24cd - 16 - 1.
  EXPECT_NE(run.con.output.find("24cd:12\nThe side holds 5 of its 6 counted files.\n" + pause_text +
                                "The side holds 8 more bytes after its files, from 24cd: saved to REST.dka.\n"
                                "Total Disk space used:24bc(9404)\nEnd of disk side.\n" + pause_text),
            std::string::npos)
      << run.con.output;
  EXPECT_EQ(run.file("REST.dka"), s.rest);
  EXPECT_EQ(run.file("filelist.txt"), fixture::expected_list({s}, true));
}

TEST(Carve, TheRestEndsAtTheSidesLastNonZeroByteWithinTheImage) {
  using fixture::numbered_file;
  using fixture::with_files;
  const fixture::side one = with_files({numbered_file(0, 10)});  // its files end at 85
  fixture::side inner_zeros = one;
  inner_zeros.rest = {0x55, 0, 0, 0x66, 0, 0};
  fixture::side to_the_end = one;
  to_the_end.rest = fixture::pattern(65500 - 85, 3);
  to_the_end.rest.back() = 0x77;
  fixture::side hidden = with_files({numbered_file(0, 10), numbered_file(1, 2)}, 1);
  hidden.rest = {0x01};
  fixture::side none = one;
  fixture::side only_zeros = one;
  only_zeros.rest = {0, 0, 0};
  fixture::side count_zero = one;
  count_zero.file_count = 0;
  const bytes one_blocks = one.blocks();
  bytes cut = fixture::image({with_files({numbered_file(0, 10)})}, false);
  cut.resize(85);
  cut.insert(cut.end(), {0x21, 0x22, 0x23});  // the image ends here: no 0xFF past it
  bytes second_side_data = fixture::image({one, one}, false);
  second_side_data[65500] = 0x99;  // side b's first byte is side b's
  const struct {
    const char* name;
    bytes image;
    std::string line;  // empty: no rest
    bytes rest;
  } cases[] = {
      {"zeros inside it", fixture::image({inner_zeros}, false), "4 more bytes after its files, from 55", {0x55, 0, 0, 0x66}},
      {"to the side's last byte", fixture::image({to_the_end}, false), "65415 more bytes after its files, from 55",
       to_the_end.rest},
      {"after a hidden file", fixture::image({hidden}, false), "1 more byte after its files, from 68", {0x01}},
      {"no rest", fixture::image({none}, false), "", {}},
      {"only zeros", fixture::image({only_zeros}, false), "", {}},
      {"a count of 0: every block after the file amount block",
       fixture::image({count_zero}, false), "27 more bytes after its files, from 3a",
       bytes(one_blocks.begin() + 58, one_blocks.end())},
      {"the image cut inside it", cut, "3 more bytes after its files, from 55", {0x21, 0x22, 0x23}},
      {"a QD side: after the last block's CRC",
       fixture::qd_image({inner_zeros}), "4 more bytes after its files, from 5d", {0x55, 0, 0, 0x66}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    carve_run run(c.image);
    run.go();
    EXPECT_EQ(run.status, 0);
    const auto at = run.con.output.find("The side holds ");
    const auto rest_lines = run.con.output.find(" more byte");
    if (c.line.empty()) {
      EXPECT_EQ(rest_lines, std::string::npos);
      EXPECT_EQ(run.fs.contents.count("REST.dka"), 0u);
      continue;
    }
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(run.con.output.find("The side holds " + c.line + ": saved to REST.dka.\nTotal Disk space used:"),
              std::string::npos)
        << run.con.output;
    EXPECT_EQ(run.file("REST.dka"), c.rest);
  }
  carve_run two(second_side_data);
  two.go();
  EXPECT_EQ(two.fs.contents.count("REST.dka"), 0u);
  EXPECT_EQ(two.fs.contents.count("REST.dkb"), 0u);  // 0x99 is side b's, before its files
}

// The folder then holds the rest files of the last split only, for the
// sides that it split.
TEST(Carve, RestFileOfAnEarlierSplitIsReplacedOrRemoved) {
  fixture::side with_rest = fixture::with_files({fixture::numbered_file(0, 10)});
  with_rest.rest = {0x42};
  const fixture::side without = fixture::with_files({fixture::numbered_file(0, 10)});
  carve_run run(fixture::image({without, with_rest}, false));
  run.fs.contents["REST.dka"] = to_bytes("old rest of side a");
  run.fs.contents["REST.dkb"] = to_bytes("old rest of side b");
  run.fs.contents["REST.dkc"] = to_bytes("a side that this image does not have");
  run.go();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.fs.contents.count("REST.dka"), 0u);
  EXPECT_EQ(run.file("REST.dkb"), bytes{0x42});
  EXPECT_EQ(run.file("REST.dkc"), to_bytes("a side that this image does not have"));
}

TEST(Carve, RestFileThatCannotBeRemovedStopsTheSplit) {
  carve_run run(fixture::image({fixture::with_files({fixture::numbered_file(0, 10)})}, false));
  // A folder in the place of the old rest file cannot be removed as a file. The split stops with
  // an error rather than go on with an entry of that name in the folder, even though this side has
  // no rest of its own to save.
  run.fs.folders.insert("REST.dka");
  run.go();
  EXPECT_EQ(run.status, 1);
  const std::string tail = "ERROR! Cannot remove REST.dka, the rest of an earlier split.\n" + pause_text;
  ASSERT_GE(run.con.output.size(), tail.size());
  EXPECT_EQ(run.con.output.substr(run.con.output.size() - tail.size()), tail);
}

// Where the record has an entry, from `from` on; its end where none.
std::size_t place_of(const std::vector<std::string>& record, const std::string& entry, std::size_t from = 0) {
  const auto found = std::find(record.begin() + static_cast<std::ptrdiff_t>(from), record.end(), entry);
  return static_cast<std::size_t>(found - record.begin());
}

// One run at a time in a folder: the split takes the folder's lock before
// it looks at any file, and lets it go after the last, before its last
// pause. A split that finds another run there says so once and waits.
TEST(Carve, HoldsTheFoldersLockFromBeforeItsFirstFileToAfterItsLast) {
  for (const bool held_by_another : {false, true}) {
    SCOPED_TRACE(held_by_another ? "another run there" : "a free folder");
    carve_run run(fixture::image(example_sides(), false));
    if (held_by_another) run.fs.locked_by_another.insert(".");
    std::size_t pauses_at_unlock = 0;
    run.con.at_each_pause = [&] {
      if (place_of(run.fs.record, "unlock .") < run.fs.record.size() && pauses_at_unlock == 0) {
        pauses_at_unlock = static_cast<std::size_t>(run.con.pauses);
      }
    };
    run.go();
    EXPECT_EQ(run.status, 0);
    const auto& record = run.fs.record;
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), held_by_another ? "wait lock ." : "lock .");
    EXPECT_EQ(record.back(), "unlock .");
    EXPECT_EQ(std::count(record.begin(), record.end(), "unlock ."), 1);
    EXPECT_EQ(pauses_at_unlock, static_cast<std::size_t>(run.con.pauses)) << "let go before the last pause only";
    const std::string waiting = "Waiting for the split or merge that works in this folder...\n";
    EXPECT_EQ(run.con.output.find(waiting) != std::string::npos, held_by_another);
    if (held_by_another) {
      EXPECT_EQ(run.con.output.find(waiting), run.con.output.find("MAKER:") - waiting.size() - 0) << run.con.output;
    }
  }
}

// A split over an older one: the list says it is not finished (side count
// 0) on disk before the first dump file is touched, and takes its count
// only in the whole list that replaces it once every dump file is on disk,
// the older split's rest file removed and the folder flushed. A power cut
// at any moment leaves the older split, a list the merge refuses, or the
// new split.
TEST(Carve, TheListTakesItsCountOnlyAfterTheDumpFilesAreOnDisk) {
  fixture::side with_rest = fixture::with_files({fixture::numbered_file(0, 40), fixture::numbered_file(1, 20)}, 1);
  with_rest.rest = {0x12, 0x34};
  carve_run run(fixture::image({with_rest, fixture::with_files({fixture::numbered_file(0, 9)})}, false));
  run.fs.contents["filelist.txt"] = fixture::to_bytes("[SIDES]\x03\r\nthe older split's list");
  run.fs.contents["REST.dkb"] = fixture::to_bytes("the older split's rest");
  std::vector<bool> unfinished;
  run.con.at_each_pause = [&] {
    const bytes& list = run.fs.contents.at("filelist.txt");
    unfinished.push_back(list.size() > 7 && list[7] == 0);
  };
  run.go();
  ASSERT_EQ(run.status, 0);
  const auto& record = run.fs.record;
  const std::size_t head_flushed = place_of(record, "flush filelist.txt");
  const std::size_t dumps_flushed = place_of(record, "flush_pending .");
  const std::size_t folder_flushed = place_of(record, "flush_folder filelist.txt");
  const std::size_t renamed = place_of(record, "rename filelist.txt");
  ASSERT_LT(renamed, record.size());
  EXPECT_LT(head_flushed, dumps_flushed);
  EXPECT_LT(dumps_flushed, folder_flushed);
  EXPECT_LT(folder_flushed, renamed);
  for (const std::string dump : {"00.dka", "01.dka", "REST.dka", "00.dkb"}) {
    SCOPED_TRACE(dump);
    const std::size_t made = place_of(record, "create " + dump);
    EXPECT_LT(head_flushed, made);
    EXPECT_LT(made, place_of(record, "flush " + dump));
    EXPECT_LT(place_of(record, "flush " + dump), dumps_flushed);
  }
  EXPECT_LT(head_flushed, place_of(record, "remove REST.dkb"));
  EXPECT_LT(place_of(record, "remove REST.dkb"), folder_flushed);
  // The whole list goes to a new file after the last dump file, on disk
  // with them, and is renamed after the folder's flush; the folder is
  // flushed after the rename too.
  std::size_t new_list_made = record.size(), new_list_flushed = record.size();
  for (std::size_t i = 0; i < renamed; ++i) {
    if (record[i].starts_with("create filelist.txt.diskweave-part-")) new_list_made = i;
    if (record[i].starts_with("flush filelist.txt.diskweave-part-")) new_list_flushed = i;
  }
  EXPECT_LT(place_of(record, "create 00.dkb"), new_list_made);
  EXPECT_LT(new_list_made, new_list_flushed);
  EXPECT_LT(new_list_flushed, dumps_flushed);
  EXPECT_LT(renamed, place_of(record, "flush_folder filelist.txt", renamed + 1));
  ASSERT_FALSE(unfinished.empty());
  EXPECT_FALSE(unfinished.back()) << "the last pause, after the split";
  unfinished.pop_back();
  EXPECT_EQ(unfinished, std::vector<bool>(unfinished.size(), true)) << "no earlier pause sees the list's count";
  EXPECT_EQ(run.file("filelist.txt")[7], 2);
  EXPECT_FALSE(run.fs.contents.count("REST.dkb"));
}

}  // namespace
