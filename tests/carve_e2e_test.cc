// diskcarve run as a program in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e.h"

namespace {

using fixture::pause_text;
using fixture::side;
using fixture::with_files;
using fixture::numbered_file;

const std::string& banner = fixture::carve_banner;

// Runs diskcarve without arguments, so the image's name reaches it as the answer at the prompt.
// The input is passed on as given, line end included, which lets a test choose how an answer ends.
fixture::run_result carve(const fixture::scratch_folder& folder, const std::string& input = "game.fds\n") {
  return folder.run(fixture::program("diskcarve"), input);
}

struct well_formed_case {
  const char* name;
  std::vector<side> sides;
  bool image_header;
};

std::vector<well_formed_case> well_formed_cases() {
  // Side number, disk number and file type are above 15, so each takes two hex digits where the
  // list has room for one. The split must still succeed.
  side odd_fields = with_files({numbered_file(0, 10, 0x13)});
  odd_fields.side_number = 0x1a;
  odd_fields.disk_number = 0x13;
  odd_fields.version = '\r';
  odd_fields.error_9 = '\n';
  odd_fields.error_10 = 0;
  side raw_names = with_files({numbered_file(0, 3), numbered_file(1, 4)});
  // The lengths are given because the names hold NUL: built from the bare literal, the disk name
  // would stop after its CR LF, at two characters instead of four. Such bytes also show whether
  // the list is written in binary, as a text stream on Windows would put a CR before each LF.
  raw_names.disk_name = std::string("\r\n\0A", 4);
  raw_names.files[0].name = std::string("A\r\nB\0   ", 8);
  raw_names.files[1].name = std::string("\n\n\n\n\r\r\r\r", 8);
  return {
      {"headerless_two_sides", {with_files({numbered_file(0, 100), numbered_file(1, 2000, 1)}), with_files({numbered_file(0, 50, 2)})}, false},
      {"headered_three_sides",
       {with_files({numbered_file(0, 100)}), with_files({numbered_file(1, 300), numbered_file(2, 5)}), with_files({numbered_file(3, 7)})},
       true},
      {"size_zero_files", {with_files({numbered_file(0, 0), numbered_file(1, 0), numbered_file(2, 9)})}, true},
      {"chain_of_hidden_files", {with_files({numbered_file(0, 10), numbered_file(1, 20), numbered_file(2, 30), numbered_file(3, 40), numbered_file(4, 0)}, 2)}, false},
      {"no_files", {side{}, with_files({numbered_file(0, 1)})}, false},
      {"one_digit_fields_of_16_or_more", {odd_fields}, false},
      {"raw_line_ends_and_nul_in_names", {raw_names}, true},
  };
}

// Each image is split in a folder of its own. The start and the end of the console are pinned,
// then the whole folder: the image unchanged, the list, and the dump files. What the console says
// in between is left to the tests below.
TEST(CarveProgram, SplitsWellFormedImagesIntoTheListAndDumpFiles) {
  for (const auto& c : well_formed_cases()) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    const bytes image = fixture::image(c.sides, c.image_header);
    folder.write("game.fds", image);
    const auto result = carve(folder);
    EXPECT_EQ(result.status, 0);
    // HEADER and its line end are 7 characters; without an image header the comparison stops at
    // the end of the banner.
    EXPECT_EQ(result.console.substr(0, banner.size() + (c.image_header ? 7 : 0)),
              banner + (c.image_header ? "HEADER\n" : ""));
    const std::string end = "Sides " + std::to_string(c.sides.size()) + "\n" + pause_text;
    EXPECT_EQ(result.console.substr(result.console.size() - end.size()), end);

    fixture::folder_files expected{{"game.fds", image}, {"filelist.txt", fixture::expected_list(c.sides, c.image_header)}};
    for (std::size_t k = 0; k < c.sides.size(); ++k) {
      // A side that counts no file yields no dump file. On the other sides all files are expected,
      // also those beyond the count, as in the chain of hidden files.
      if (c.sides[k].counted() == 0) continue;
      for (const auto& f : c.sides[k].files) {
        // Two uppercase hex digits of the file number, then the side's letter at the end: number
        // 0x1A on the second side (k = 1) becomes 1A.dkb.
        std::string name = "00.dka";
        const char* digits = "0123456789ABCDEF";
        name[0] = digits[f.number >> 4];
        name[1] = digits[f.number & 15];
        name[5] = static_cast<char>('a' + k);
        expected[name] = f.data;
      }
    }
    fixture::expect_same_files(folder.files(), expected);
  }
}

// The list holds the side number, the disk number and a type as one
// digit: a value of 16 or more is told after its echo, and the split goes
// on as above.
TEST(CarveProgram, OneDigitFieldsOf16OrMoreAreToldAfterTheirEcho) {
  const auto folder = fixture::test_folder();
  side odd_fields = with_files({numbered_file(0, 10, 0x13)});
  odd_fields.side_number = 0x1a;
  odd_fields.disk_number = 0x13;
  folder.write("game.fds", fixture::image({odd_fields}, false));
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 0);
  const std::string& out = result.console;
  // Each string runs from the echo through the warning into the line after it, so a warning
  // printed before its field, or some lines later, fails. The first digit is what survives: 1a
  // gives 01, and so does 13.
  for (const char* lines :
       {"SIDE 1a\nWARNING! The side number of side a is 1a; the list holds only its first digit, so the merge will "
        "write 01.\nDISK 13\n",
        "DISK 13\nWARNING! The disk number of side a is 13; the list holds only its first digit, so the merge will "
        "write 01.\nERROR 9 0\n",
        "(NAME TABLE) 00.dka\nWARNING! The type of 00.dka is 13; the list holds only its first digit, so the merge "
        "will write 01.\n55:0\n"}) {
    EXPECT_NE(out.find(lines), std::string::npos) << lines << out;
  }
}

// No side of these begins with a disk information block: the split, the
// check and the exceptions pre-pass each refuse them, and write nothing.
std::vector<std::string> files_that_hold_no_side() {
  bytes no_disk_info = fixture::image({with_files({numbered_file(0, 5)}), side{}}, false);
  // Without an image header the second side begins at 65500, so this spoils byte 3 of both sides.
  // With the first side left whole the file would still be an image.
  no_disk_info[3] = no_disk_info[65500 + 3] = 'X';
  // From nothing at all up to two full sides: an empty file, short texts, a 16-byte image header
  // with no side behind it (5 + 11), and 40 equal bytes.
  return {std::string(), std::string("hello world"), std::string("FDS\x1a\x01", 5) + std::string(11, '\0'),
          std::string("Notes on the translation:\r\n03.dka holds the title's text.\r\n"), std::string(40, '\x41'),
          fixture::to_string(no_disk_info)};
}

TEST(CarveProgram, FileThatHoldsNoSideIsNoImage) {
  for (const std::string& content : files_that_hold_no_side()) {
    SCOPED_TRACE(content.size());
    const auto folder = fixture::test_folder();
    folder.write("game.fds", content);
    // An earlier list stands in the folder, so the comparison also shows that a refused split
    // leaves it unchanged, not just that no new file appears.
    folder.write("filelist.txt", std::string("an earlier list"));
    const auto before = folder.files();
    const auto result = carve(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + "ERROR! game.fds holds no disk side.\n" + pause_text);
    fixture::expect_same_files(folder.files(), before);

    const auto check = folder.run(fixture::program("diskcarve") + " --check game.fds", "");
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.console.find("game.fds: error: the image holds no disk side"), std::string::npos) << check.console;
    EXPECT_NE(check.console.find("[no-side]\ngame.fds: "), std::string::npos);
    EXPECT_TRUE(check.console.ends_with("; 1 error.\n")) << check.console;

    // Now the same file is the source that except.txt names for 00.dka. The console expected below
    // has no merge banner: the run must end in the pass over the exceptions, before the merge
    // itself starts.
    folder.write("except.txt", std::string("game.fds\r\n00.dka       FILE0   \r\n"));
    // Taken again, because except.txt has joined the folder since the first snapshot.
    const auto before_merge = folder.files();
    const auto merge = folder.run(fixture::program("diskweave"), "new.fds\n");
    EXPECT_EQ(merge.status, 1);
    EXPECT_EQ(merge.console,
              "Exceptions list found!\n[00.dka]\nSide:a\nERROR! game.fds holds no disk side.\n" + pause_text);
    fixture::expect_same_files(folder.files(), before_merge);
  }
}

TEST(CarveProgram, SideCutShortBeforeItsFileCountHoldsNoFile) {
  const auto folder = fixture::test_folder();
  // The second side is cut to 30 blanks, from 65500 (ffdc) to 65530 (fffa). Its first block takes
  // 56 bytes, so 56 - 30 = 26 of them read as ff, and the first file's code is looked for at 65500
  // + 58, which is 10016 in hex.
  bytes image = fixture::image({with_files({numbered_file(0, 5)})}, false);
  image.resize(65500 + 30, 0x20);
  folder.write("game.fds", image);
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 0);
  // The count reads as 0xFF, and so does the place of its first file's code.
  EXPECT_NE(result.console.find("Side b does not begin with a disk information block.\nMAKER:20\n"), std::string::npos);
  EXPECT_NE(result.console.find("FILE COUNT:ff\nThe image ends at fffa, inside this block: 26 of its bytes read as ff.\n"
                                "Starting files." + pause_text + "10016:ff\n"
                                "The side holds 0 of its 255 counted files.\n" + pause_text +
                                "Total Disk space used:39(57)\nEnd of disk side.\n"),
            std::string::npos)
      << result.console;
  const auto files = folder.files();
  EXPECT_EQ(files.size(), 3u) << "game.fds, filelist.txt and 00.dka, no phantom dump file";
  const bytes& list = files.at("filelist.txt");
  // The list's layout in bytes: 10 at the start, 202 for a side, 55 for a file and 34 to close a
  // side. Side b therefore starts at 301, and with no 55 for any of its 255 counted files the list
  // ends at 301 + 202 + 34 = 537.
  const std::size_t second = 10 + 202 + 55 + 34;
  ASSERT_EQ(list.size(), second + 202 + 34);
  EXPECT_EQ(list[7], 2);
  // The last 11 of the side's 202 bytes keep the count as it was read, ff, although no file's
  // entry follows it.
  EXPECT_EQ(fixture::to_string(bytes(list.begin() + second + 191, list.begin() + second + 202)), "[FILES]ff\r\n");
  EXPECT_EQ(fixture::to_string(bytes(list.end() - 34, list.end())), std::string("[DISK SPACE USED] 39 (00057)\0\0\r\n\r\n", 34));
}

TEST(CarveProgram, SideCutShortInsideAFileGivesTheFullSizeOfFF) {
  const auto folder = fixture::test_folder();
  bytes image = fixture::image({with_files({numbered_file(0, 5), numbered_file(1, 1000)})}, true);
  // Cuts the image 400 bytes into the second file's data: 16 for the image header, 58 up to the
  // first file, 22 for that file (17 and its 5 bytes of data) and 17 before the second file's
  // data. The sum is 513, or 201 in hex. Of the 1000 bytes 600 are lacking, and the next code is
  // looked for at 513 + 600 = 1113, or 459 in hex.
  image.resize(16 + 58 + 22 + 17 + 400);
  folder.write("game.fds", image);
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 0);
  // The dump file keeps its full size: the 400 bytes that exist, then ff up to 1000. The pattern's
  // second argument is the file number plus one, so file 1 takes 2.
  bytes expected = fixture::pattern(400, 2);
  expected.resize(1000, 0xFF);
  EXPECT_EQ(folder.files().at("01.dka"), expected);
  EXPECT_NE(result.console.find("01.dka\nThe image ends at 201, inside this block: 600 of its bytes read as ff.\n"
                                "459:ff\n" + pause_text + "Total Disk space used:"),
            std::string::npos)
      << result.console;
}

TEST(CarveProgram, TwentySeventhSideUsesTheCharacterAfterZ) {
  const auto folder = fixture::test_folder();
  std::vector<side> sides;
  // File numbers follow the sides from 0, so the last is 26, written 1A, and its side letter is
  // 'a' + 26, the '{' behind 'z'. Side 26 is checked too, to show that z itself is still used.
  for (int k = 0; k < 27; ++k) sides.push_back(with_files({numbered_file(static_cast<std::uint8_t>(k), 3)}));
  folder.write("game.fds", fixture::image(sides, false));
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 0);
  const auto files = folder.files();
  EXPECT_EQ(files.at("1A.dk{"), fixture::pattern(3, 27));
  EXPECT_EQ(files.at("19.dkz"), fixture::pattern(3, 26));
  EXPECT_EQ(files.at("filelist.txt")[7], 27);
}

TEST(CarveProgram, TwentyEighthSideIsRefusedOnWindowsWhenItHoldsAFile) {
  // Side 28's letter is "|", which no Windows file name may hold.
  for (const bool holds_a_file : {true, false}) {
    SCOPED_TRACE(holds_a_file ? "side 28 holds a file" : "side 28 holds none");
    const auto folder = fixture::test_folder();
    // Side 28 has the letter 'a' + 27, which is 7c. A side is added behind it: where the run
    // succeeds, 1C.dk} shows that the split goes on past side 28.
    std::vector<side> sides;
    for (int k = 0; k < 29; ++k) sides.push_back(with_files({numbered_file(static_cast<std::uint8_t>(k), 3)}));
    // A side without files needs no dump file, so its letter does not matter and Windows must
    // split this image too.
    if (!holds_a_file) sides[27] = side{};
    const bytes image = fixture::image(sides, false);
    folder.write("game.fds", image);
    const auto result = carve(folder);
    const auto files = folder.files();
    if (!fixture::windows_programs() || !holds_a_file) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(files.at("1A.dk{"), fixture::pattern(3, 27));
      EXPECT_EQ(files.at("1C.dk}"), fixture::pattern(3, 29));
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console,
              banner + "ERROR! The dump files of side 28 cannot be named on Windows (side letter 7c).\n" + pause_text);
    EXPECT_EQ(files.size(), 1u) << "the image alone: nothing is written";
  }
}

// Side 160's letter wraps to NUL, which no file name holds: a side that
// holds a file or a rest there is refused before anything is written, and
// an earlier split's list and dump files stay as they were.
TEST(CarveProgram, SideLetterThatCannotNameDumpFilesIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    side last;
    bool refused;
  } cases[] = {
      {"a file", with_files({numbered_file(5, 3)}), true},
      {"a rest", [] { side s; s.rest = {0x12, 0x34}; return s; }(), true},
      {"nothing", side{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    // The letter of side 160 is 'a' + 159 = 97 + 159 = 256, which is 0 in one byte. The sides
    // between are empty, so the last one alone decides the outcome. Side a holds a file whose
    // name, 00.dka, is already taken: a refusal that came after the first write would show there.
    std::vector<side> sides(160);
    sides[0] = with_files({numbered_file(0, 3)});
    sides[159] = c.last;
    folder.write("game.fds", fixture::image(sides, false));
    folder.write("filelist.txt", std::string("an earlier list"));
    folder.write("00.dka", std::string("an earlier dump file"));
    const auto before = folder.files();
    const auto result = carve(folder);
    if (!c.refused) {
      EXPECT_EQ(result.status, 0) << result.console;
      // The list keeps the number of sides in one byte, so 160 must be read back as unsigned.
      EXPECT_EQ(folder.files().at("filelist.txt")[7], 160);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    const std::string where = fixture::windows_programs() ? " on Windows" : "";
    EXPECT_EQ(result.console,
              banner + "ERROR! The dump files of side 160 cannot be named" + where + " (side letter 00).\n" + pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
}

// The disk shows two files of one number before the first file is
// written: an earlier split's files, its rest file too, stay as they were.
TEST(CarveProgram, TwoFilesOfOneNumberAreRefusedBeforeAnythingIsWritten) {
  const auto folder = fixture::test_folder();
  // Side a has a file 05 as well, and that is no conflict, since it goes to 05.dka. The two files
  // 05 within side b share the name 05.dkb, and the later one would replace the earlier.
  side first = with_files({numbered_file(5, 7)});
  side twins = with_files({numbered_file(5, 10), numbered_file(1, 4), numbered_file(5, 20)}, 1);
  folder.write("game.fds", fixture::image({first, twins}, true));
  folder.write("filelist.txt", std::string("an earlier list"));
  folder.write("05.dka", std::string("an earlier dump file"));
  folder.write("REST.dkb", std::string("an earlier rest"));
  const auto before = folder.files();
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console,
            banner + "ERROR! Side b holds two files numbered 05.\n Both would be saved to 05.dkb.\n" + pause_text);
  fixture::expect_same_files(folder.files(), before);
}

TEST(CarveProgram, ImageNamesBeyondAsciiSplitAndMergeBack) {
  // Piped as UTF-8; on Windows the names are opened through the wide API.
  // (Split and merged in the one folder, so the merge is on this page.)
  for (const std::string name : {"café.fds", "ゼルダ2.fds"}) {
    SCOPED_TRACE(name);
    const auto folder = fixture::test_folder();
    const bytes image = fixture::image(fixture::sample_sides(), true);
    folder.write(name, image);
    EXPECT_EQ(carve(folder, name + "\n").status, 0);
    // The output needs a name of its own, as the image is read again during the merge. The entry
    // takes 01.dka from the very image that was split, so the exception changes nothing and the
    // result must equal the image byte for byte.
    const std::string output = "新しい" + name;
    // The image is also the source of an entry of except.txt (UTF-8, as
    // Notepad saves it).
    folder.write("except.txt", name + "\r\n01.dka       MAIN    \r\n");
    const auto merge = folder.run(fixture::program("diskweave"), output + "\n");
    EXPECT_EQ(merge.status, 0) << merge.console;
    EXPECT_TRUE(merge.console.starts_with("Exceptions list found!\n[01.dka]\nSide:a\n" + fixture::weave_banner)) << merge.console;
    const auto files = folder.files();
    ASSERT_TRUE(files.count(output));
    EXPECT_EQ(files.at(output), image);
    // A name that matches no file must come back in the error as it was typed; a conversion that
    // lost a character would show here.
    const auto missing = carve(folder, "naïve.fds\n");
    EXPECT_EQ(missing.console, banner + "Error opening file.naïve.fds\n Correct spelling?\n" + pause_text);
  }
}

TEST(CarveProgram, ImageNamesWithBlanksSplitAndMergeBackAnsweredAsPeopleAnswer) {
  // The console and the files of a split of the same image named game.fds,
  // for comparison: the name shows nowhere in a run that succeeds.
  const bytes image = fixture::image(fixture::sample_sides(), true);
  const auto plain = fixture::test_folder();
  plain.write("game.fds", image);
  const auto plain_split = carve(plain);
  ASSERT_EQ(plain_split.status, 0) << plain_split.console;
  fixture::folder_files split_files = plain.files();
  // Each case stores the image under another name and adds that name itself, so it must not stay
  // in the common set.
  split_files.erase("game.fds");

  // Blanks and the line end around a name are dropped, quotes are taken off, empty lines before
  // the answer are passed over, and blanks inside quotes belong to the name. The last case also
  // has no line end, so the end of the input must finish the answer.
  const struct {
    const char* name;
    std::string image;
    std::string split_answer;
    std::string merged;
    std::string merge_answer;
  } cases[] = {
      {"as typed", "my game.fds", "my game.fds\n", "new game.fds", "new game.fds\n"},
      {"quoted", "my game.fds", "\"my game.fds\"\n", "new game.fds", "\"new game.fds\"\n"},
      {"blanks around, CR LF", "my game.fds", "  my game.fds \t\r\n", "new game.fds", "\t new game.fds  \r\n"},
      {"quoted behind empty lines", "Zelda no Densetsu (Japan).fds", "\n \r\n \"Zelda no Densetsu (Japan).fds\" \n",
       "Zelda no Densetsu (Japan) [edit].fds", "\r\n\"Zelda no Densetsu (Japan) [edit].fds\"\r\n"},
      {"blanks inside the quotes", "my game.fds", "\"my game.fds\"", " spaced .fds", "\" spaced .fds\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write(c.image, image);
    const auto split = carve(folder, c.split_answer);
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.console, plain_split.console);
    fixture::folder_files expected = split_files;
    expected[c.image] = image;
    fixture::expect_same_files(folder.files(), expected);

    // The merge works on the files the split has just left. Without an except.txt its console
    // starts with the banner, and the folder may gain nothing but the new image.
    const auto merge = folder.run(fixture::program("diskweave"), c.merge_answer);
    EXPECT_EQ(merge.status, 0);
    EXPECT_EQ(merge.console, fixture::weave_banner + fixture::weave_success);
    expected[c.merged] = image;
    fixture::expect_same_files(folder.files(), expected);
  }
}

TEST(CarveProgram, ReplacesLongerExistingFilesWhole) {
  const auto folder = fixture::test_folder();
  const std::vector<side> sides{with_files({numbered_file(0, 5)})};
  folder.write("game.fds", fixture::image(sides, false));
  // Both are far longer than what replaces them: the new list takes 10 + 202 + 55 + 34 = 301
  // bytes, the dump file 5. Writing over them without truncating would leave old L and D bytes at
  // the end.
  folder.write("filelist.txt", bytes(5000, 'L'));
  folder.write("00.dka", bytes(3000, 'D'));
  EXPECT_EQ(carve(folder).status, 0);
  const auto files = folder.files();
  EXPECT_EQ(files.at("filelist.txt"), fixture::expected_list(sides, false));
  EXPECT_EQ(files.at("00.dka"), sides[0].files[0].data);
}

TEST(CarveProgram, MissingImageLeavesAnExistingListUntouched) {
  const auto folder = fixture::test_folder();
  // The image has to be opened before the list is created: in the other order a mistyped name
  // would empty a list the user still needs.
  folder.write("filelist.txt", std::string("my own list"));
  const auto result = carve(folder, "my game.fds\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening file.my game.fds\n Correct spelling?\n" + pause_text);
  fixture::expect_same_files(folder.files(), {{"filelist.txt", fixture::to_bytes("my own list")}});
  if (fixture::windows_programs()) {
    // The Windows console is a text stream: every line end reaches it as
    // CR LF, and no line feed stands alone.
    EXPECT_EQ(result.raw_console.find("Diskcarve, version 2.\r\n"), 0u);
    std::string bare = result.raw_console;
    // With each CR LF pair taken out, a line feed that remains had no CR of its own.
    for (std::size_t at; (at = bare.find("\r\n")) != std::string::npos;) bare.erase(at, 2);
    EXPECT_EQ(bare.find('\n'), std::string::npos);
  }
}

TEST(CarveProgram, FolderNamedAsTheImageIsAnImageThatCannotBeOpened) {
  const auto folder = fixture::test_folder();
  folder.write("filelist.txt", std::string("my own list"));
  // On Linux a folder can be opened for reading much like a file, so an open that succeeds does
  // not yet prove an image. The folder's listing leaves out subfolders, which is why sub is not
  // among the files expected.
  std::filesystem::create_directory(folder.path() + "/sub");
  const auto result = carve(folder, "sub\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening file.sub\n Correct spelling?\n" + pause_text);
  fixture::expect_same_files(folder.files(), {{"filelist.txt", fixture::to_bytes("my own list")}});
}

// FIFOs and NUL bytes in a name are the Linux programs' cases: the suite
// is not run against the Windows programs.
TEST(LinuxProgram, FifoOrNulInTheNameIsAnImageThatCannotBeOpened) {
  const struct {
    const char* name;
    std::string answer;
    bool fifo;
  } cases[] = {
      // The name before the NUL is a real image: it must not be opened.
      {"a NUL in the answer", std::string("game.fds\0.x\n", 12), false},
      // Opened without waiting for a writer, then refused as no file.
      {"a FIFO", "pipe.fds\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image({with_files({numbered_file(0, 5)})}, false));
    if (c.fifo) {
      ASSERT_EQ(mkfifo((folder.path() + "/pipe.fds").c_str(), 0644), 0);
    }
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The timeout
    // turns such a hang into a failed test, as it ends with status 124 instead of 1.
    const auto result = folder.run("timeout 10 " + fixture::program("diskcarve"), c.answer);
    EXPECT_EQ(result.status, 1);
    // Drops the line end alone. The NUL stays, so the console must show the whole name, past the
    // NUL.
    const std::string shown = c.answer.substr(0, c.answer.size() - 1);
    EXPECT_EQ(result.console, banner + "Error opening file." + shown + "\n Correct spelling?\n" + pause_text);
    EXPECT_EQ(folder.files().size(), 1u) << "no list written";
  }
}

TEST(CarveProgram, ListThatCannotBeCreatedStopsBeforeAnyWrite) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({with_files({numbered_file(0, 5)})}, false));
  // A folder in the list's place makes its creation fail on both systems, even for root, whom a
  // read-only file would not stop.
  std::filesystem::create_directory(folder.path() + "/filelist.txt");
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening FILELIST.TXT.\n Is filelist.txt read-only?\n" + pause_text);
  EXPECT_EQ(folder.files().size(), 1u);
}

TEST(CarveProgram, DumpFileThatCannotBeCreatedStopsTheRun) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({with_files({numbered_file(0, 5), numbered_file(1, 6)})}, false));
  // The first dump file can be saved and the second cannot, so the run stops halfway and the
  // checks below pin what it leaves behind.
  std::filesystem::create_directory(folder.path() + "/01.dka");
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 1);
  const std::string tail = "Cannot save to file 01.dka\n Read-only set? Not enough disk space?\n" + pause_text;
  EXPECT_EQ(result.console.substr(result.console.size() - tail.size()), tail);
  const auto files = folder.files();
  EXPECT_EQ(files.at("00.dka"), fixture::pattern(5, 1));
  const bytes& list = files.at("filelist.txt");
  // Both files have their 55 bytes, so the entry of 01.dka went into the list before its data was
  // saved. The closing 34 bytes are lacking, and byte 7, the number of sides after a full split,
  // is still 0.
  EXPECT_EQ(list.size(), 10u + 202 + 2 * 55);
  EXPECT_EQ(list[7], '\0');
}

// A device is no file to save to: refused as it is opened.
TEST(CarveProgram, DumpFileOnTheFullDeviceCannotBeSaved) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({with_files({numbered_file(0, 5)})}, false));
  // The link leads the dump file's name to the device. The list has the file's entry by then, but
  // no close: 10 + 202 + 55 = 267 bytes.
  std::filesystem::create_symlink("/dev/full", folder.path() + "/00.dka");
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 1);
  const std::string tail = "00.dka\nCannot save to file 00.dka\n Read-only set? Not enough disk space?\n" + pause_text;
  EXPECT_EQ(result.console.substr(result.console.size() - tail.size()), tail);
  EXPECT_EQ(folder.files().at("filelist.txt").size(), 10u + 202 + 55);
}

TEST(CarveProgram, ListOnTheFullDeviceCannotBeOpened) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image({with_files({numbered_file(0, 5)})}, false));
  std::filesystem::create_symlink("/dev/full", folder.path() + "/filelist.txt");
  const auto result = carve(folder);
  EXPECT_EQ(result.status, 1);
  // The tail starts with the last words of the banner, so the error must follow it at once, with
  // no side shown in between.
  const std::string tail = " (best if filenames don't have spaces)\nError opening FILELIST.TXT.\n Is filelist.txt read-only?\n" + pause_text;
  EXPECT_EQ(result.console.substr(result.console.size() - tail.size()), tail);
}

// A long Japanese path opens: 113 characters in 319 bytes, of parts
// shorter than 255 bytes. A name of 260 characters is too long on either
// system: on Windows its 259 characters of a path, counted in UTF-16
// units; elsewhere its 255 bytes of a name.
TEST(CarveProgram, ALongJapanesePathIsMeasuredInCharacters) {
  std::string folders;
  const std::string word = "ゼルダの伝説";  // 6 characters, 18 bytes
  for (int level = 0; level < 3; ++level) {
    std::string folder_name;
    for (int i = 0; i < 5; ++i) folder_name += word;  // 30 characters
    folders += folder_name + std::to_string(level) + "/";
  }
  // Three folders of 31 characters and their slashes, then a name of 17:
  // 113 characters in 319 bytes.
  const std::string answer = folders + word + word + "あ.fds";
  // Keeps the case meaningful: with a path of 259 bytes or fewer, a limit counted in bytes would
  // let it pass too.
  ASSERT_GT(answer.size(), 259u);
  const auto folder = fixture::test_folder();
  std::filesystem::create_directories(folder.path() + "/" + folders);
  const bytes image = fixture::image({with_files({numbered_file(0, 5)})}, false);
  folder.write(answer, image);
  const auto result = carve(folder, answer + "\n");
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(result.console.find("Error"), std::string::npos) << result.console;
  // The dump file lands in the folder the program runs in, not beside the image three folders
  // down.
  EXPECT_EQ(folder.files().count("00.dka"), 1u);

  // Windows takes 259 characters in a path; Linux 255 bytes in a name.
  std::string too_long;
  for (int i = 0; i < 260; ++i) too_long += "あ";
  // No file of this name exists, yet the hint about the spelling must give way to the one about
  // the length. The character takes three bytes, hence 260 * 3 = 780 in the Linux message.
  const auto refused = carve(folder, too_long + "\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.console, banner + "Error opening file." + too_long + "\n" +
                                 (fixture::windows_programs()
                                      ? " The name is longer than 259 characters.\n"
                                      : " The name is longer than the file system takes (780 bytes in one name, 255 "
                                        "at most).\n") +
                                 pause_text);
}

}  // namespace
