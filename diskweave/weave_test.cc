/*
 * Runs the merger on a folder held in memory and compares the exit status, the console text and
 * the image's bytes with what the fixtures build. On the usual path split_folder makes an image
 * and lets the splitter fill the folder, a test edits the list, a dump file or the file system's
 * faults, and the helper weave answers the prompt and collects the result. The numbers in the
 * messages follow from the disk layout: 58 bytes for a side's first two blocks, 17 for each file
 * besides its data, and 2 more for each block's CRC in a QD side.
 */
#include "diskweave/weave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <functional>
#include <optional>

#include "diskcarve/carve.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {

using fixture::side;
using fixture::with_files;
using fixture::numbered_file;

const std::string& banner = fixture::weave_banner;
using fixture::pause_text;
const std::string& success = fixture::weave_success;

// The folder that the splitter leaves for an image, in memory.
struct split_folder {
  files::memory_file_system fs;
  bytes image;

  // The splitter itself writes the list, so a test that rebuilds an image covers both programs'
  // idea of the layout. A failed split is only noted here, since a constructor cannot use the
  // ASSERT macros, which return; the test then goes on with whatever the folder holds.
  split_folder(const std::vector<side>& sides, bool image_header) : image(fixture::image(sides, image_header)) {
    fs.contents["game.fds"] = image;
    console::memory_console con("game.fds\n");
    EXPECT_EQ(carve::run(fs, con), 0);
  }

  std::string list() const { return fixture::to_string(fs.contents.at("filelist.txt")); }
  void set_list(const std::string& text) { fs.contents["filelist.txt"] = fixture::to_bytes(text); }
  // Replaces the one place where `from` stands in the list.
  void edit_list(const std::string& from, const std::string& to) {
    std::string text = list();
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    // A text that stands twice is refused, so an edit cannot land on the wrong side or file; equal
    // lines of several sides have to be found with rfind instead. The ASSERT leaves this function
    // only: the calling test goes on, with the list unchanged.
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
    set_list(text.replace(at, from.size(), to));
  }
};

struct weave_result {
  int status;
  std::string console;
  // Empty when the run left no file of the output's name, which looks the same as an empty file;
  // tests that need the difference ask fs.contents.count.
  bytes output;
};

// The name typed and the name looked up are separate arguments and have to be changed together, as
// in weave(fs, "new.qd\n", "new.qd"). The folder is taken by reference, so the image and every
// other change stay for a second merge in it.
weave_result weave(files::memory_file_system& fs, const std::string& input = "new.fds\n",
                   const std::string& output = "new.fds") {
  console::memory_console con(input);
  weave_result result;
  result.status = weave::run(fs, con);
  result.console = con.output;
  if (fs.contents.count(output)) result.output = fs.contents.at(output);
  return result;
}

TEST(Weave, RebuildsTheSplitImageByteForByte) {
  // The full side's one file has 65500 - 58 - 17 = 65425 bytes, so its data block ends on the last
  // byte of the side and no zero fill follows. The second argument of with_files is how many of
  // the last files are hidden: 2 of 3 leaves a count of 1.
  const struct {
    const char* name;
    std::vector<side> sides;
    bool image_header;
    std::string warnings;  // the loaders' that the shape breaks
  } cases[] = {
      {"headered sample", fixture::sample_sides(), true, ""},
      {"headerless sample", fixture::sample_sides(), false, ""},
      {"size zero and hidden", {with_files({numbered_file(0, 0), numbered_file(1, 0), numbered_file(2, 0)}, 2)}, true, ""},
      {"no files", {side{}, with_files({numbered_file(7, 9)})}, false,
       "WARNING! Side a holds no file: ares drops it and every side after it.\n"},
      {"full side", {with_files({numbered_file(0, 65500 - 58 - 17)})}, false,
       "WARNING! Side a takes 69411 bytes with its gaps; FDSKey holds 66560.\n"
       "WARNING! Side a's last block ends at the side's last byte; Mesen drops that block.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder(c.sides, c.image_header);
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.warnings + success);
    EXPECT_TRUE(result.output == folder.image);
  }
}

TEST(Weave, AtEachPauseAnEarlierOutputIsAsItWasAndTheImageIsWrittenWhole) {
  const std::vector<side> sides{with_files({numbered_file(0, 10)}), with_files({numbered_file(1, 20)}),
                                with_files({numbered_file(2, 30)})};
  // Longer than the new image, which has 16 + 3 * 65500 = 196516 bytes, so an image written over
  // the old file in place would leave a tail of x.
  const bytes earlier(400000, 'x');
  for (const bool bad_digit_on_the_last_side : {true, false}) {
    SCOPED_TRACE(bad_digit_on_the_last_side);
    split_folder folder(sides, true);
    if (bad_digit_on_the_last_side) {
      std::string list = folder.list();
      // The label [MAKER] is seven characters, so this is the first digit of the last side's
      // field. The sides before it read without a fault, so the stop comes as late in the walk as
      // a maker field allows.
      list[list.rfind("[MAKER]31") + 7] = 'g';
      folder.set_list(list);
    }
    folder.fs.contents["new.fds"] = earlier;

    console::memory_console con("new.fds\n");
    std::vector<bool> untouched;
    // The merger pauses once on either way out, after its message; the callback notes whether the
    // earlier file still stood at that moment. One entry in the vector therefore also shows that
    // there was no other pause.
    con.at_each_pause = [&] { untouched.push_back(folder.fs.contents.at("new.fds") == earlier); };
    const int status = weave::run(folder.fs, con);
    if (bad_digit_on_the_last_side) {
      // The message's pause, and the earlier file as it was.
      EXPECT_EQ(status, 1);
      EXPECT_EQ(untouched, (std::vector<bool>{true}));
      EXPECT_TRUE(folder.fs.contents.at("new.fds") == earlier);
    } else {
      // The success message once the image is whole.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(untouched, (std::vector<bool>{false}));
      EXPECT_TRUE(folder.fs.contents.at("new.fds") == folder.image);
    }
  }
}

TEST(Weave, TakesEachSizeFromItsDumpFile) {
  split_folder folder({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, false);
  folder.fs.contents["00.dka"] = bytes(300, 0xAA);
  folder.fs.contents["01.dka"] = {};
  const auto result = weave(folder.fs);
  ASSERT_EQ(result.status, 0);
  // The records were written for files of 10 and 20 bytes; the image has to hold 300 and 0. Only a
  // merge that measures the dump files, and takes an empty one as a file of no data, gives this
  // image.
  side edited = with_files({numbered_file(0, 0), numbered_file(1, 0)});
  edited.files[0].data = bytes(300, 0xAA);
  EXPECT_TRUE(result.output == fixture::image({edited}, false));
}

TEST(Weave, ReadsEditedHexFields) {
  const side original = with_files({numbered_file(0x0a, 5)});
  // Both letter cases are taken, and a digit followed by a zero byte counts as the single digit:
  // "3\0" gives 0x03. That string needs its length given, since a constructor from the bare
  // literal would stop at the zero byte. Every value keeps the field's two characters, as the list
  // is read by position.
  const struct {
    std::string digits;
    std::uint8_t maker;
  } cases[] = {{"3F", 0x3f}, {"a0", 0xa0}, {std::string("3\0", 2), 0x03}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    split_folder folder({original}, false);
    folder.edit_list("[MAKER]31", "[MAKER]" + c.digits);
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 0);
    side s = original;
    s.maker = c.maker;
    EXPECT_TRUE(result.output == fixture::image({s}, false));
    EXPECT_EQ(result.console, banner + success);
  }
}

// A value that the list does not hold makes no image: the first field
// with a character that is no hex digit is reported once, with its pause,
// and an earlier file of the output's name stays as it was.
TEST(Weave, BadDigitInAFieldOfEachKindStopsTheMergeAndKeepsTheOutput) {
  const side original = with_files({numbered_file(0x0a, 5, 0x01), numbered_file(0x0b, 3)});
  // Each text in `from` stands once in the list, as edit_list asks, and each `to` has the same
  // length, so no later field moves. The message shows the whole field as it was read, zz for two
  // bad digits, but of the unknown 5 line only the bad group, f-.
  const struct {
    const char* name;
    std::string from, to, shown;
    int line;  // of the list, the image header's line its second
  } cases[] = {
      {"two digits", "[MAKER]31", "[MAKER]G1", "G1", 3},
      {"two digits, both bad", "[MAKER]31", "[MAKER]zz", "zz", 3},
      {"two digits, the second bad", "[MAKER]31", "[MAKER]1G", "1G", 3},
      {"four digits", "[RAM]601e", "[RAM]zzzz", "zzzz", 16},
      {"the file count", "[FILES]02", "[FILES]0x", "0x", 15},
      {"a group of unknown 5", "[????]ff ff ff ", "[????]ff f- ff ", "f-", 11},
      {"a file record's field", "[ID]4a", "[ID]4 ", "4 ", 16},
      {"the second file's type", "[TYPE]0", "[TYPE]_", "_", 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool earlier_output : {false, true}) {
      split_folder folder({original}, true);
      folder.edit_list(c.from, c.to);
      const bytes earlier = fixture::to_bytes("an earlier image");
      if (earlier_output) folder.fs.contents["new.fds"] = earlier;
      const auto result = weave(folder.fs);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.console, banner + "ERROR! Invalid hex string " + c.shown + " read!\n It stands on line " +
                                    std::to_string(c.line) + " of filelist.txt.\n" + pause_text);
      EXPECT_EQ(folder.fs.contents.count("new.fds"), earlier_output ? 1u : 0u);
      if (earlier_output) {
        EXPECT_TRUE(result.output == earlier);
      }
    }
  }
}

TEST(Weave, UpperCaseDigitsRebuildTheSameBytes) {
  side s = with_files({numbered_file(0xab, 5, 0x0c)});
  s.maker = 0xcd;
  s.unknown_19[3] = 0xef;
  split_folder folder({s}, true);
  std::string text = folder.list();
  // The first 18 bytes are the [SIDES] line, 10 bytes with its count, and HEADER with its line
  // end, 8. A letter counts as a digit when it follows a digit, a bracket or a blank: in [MAKER]cd
  // the c follows the bracket, and the d follows a C, which isxdigit takes too.
  for (std::size_t i = 18; i < text.size(); ++i) {
    if (text[i] >= 'a' && text[i] <= 'f' && i > 0 && (std::isxdigit(static_cast<unsigned char>(text[i - 1])) ||
                                                       text[i - 1] == ']' || text[i - 1] == ' ')) {
      text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
  }
  // Without these two the test would also pass on a list in which nothing was changed.
  ASSERT_NE(text.find("[MAKER]CD"), std::string::npos);
  ASSERT_NE(text.find("[FILE]AB"), std::string::npos);
  folder.set_list(text);
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + success);
  EXPECT_TRUE(result.output == folder.image);
}

// The unknown 5 line holds the disk information block's five bytes: a
// group more or less would move every later block of the side.
TEST(Weave, UnknownFiveLineHoldsItsFiveGroups) {
  const side s = with_files({numbered_file(0, 5)});
  const struct {
    std::string groups;
    bool image_header;
    std::string message;  // empty: merged
  } cases[] = {
      {"ff ff ff ff ff ", true, ""},
      {"ff ff ff ff ", true, "ERROR! Line 11 of filelist.txt holds 4 byte groups where 5 belong.\n"},
      {"ff ff ff ff ff 7e ", true, "ERROR! Line 11 of filelist.txt holds 6 byte groups where 5 belong.\n"},
      {"", false, "ERROR! Line 10 of filelist.txt holds 0 byte groups where 5 belong.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    split_folder folder({s, s}, c.image_header);
    std::string list = folder.list();
    // Both sides have this line, so the last is found with rfind. 23 is its length: 6 for the
    // label, five groups of 3 and a line end of 2. The damage is in the second side, so the first
    // is already read when the merge stops.
    const auto at = list.rfind("[????]ff ff ff ff ff \r\n");  // the last side's
    list.replace(at, 23, "[????]" + c.groups + "\r\n");
    folder.set_list(list);
    folder.fs.contents["new.fds"] = fixture::to_bytes("earlier");
    const auto result = weave(folder.fs);
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(result.output == folder.image);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    // The second side's record starts after the first side's 16 lines.
    std::string message = c.message;
    const std::string line = c.image_header ? "11" : "10";
    // The replace takes the first place of the number, which is the line and not a count: 11
    // becomes 27 with the image header's line, 10 becomes 26 without.
    message.replace(message.find(line), line.size(), std::to_string(std::stoi(line) + 16));
    EXPECT_EQ(result.console, banner + message + pause_text);
    EXPECT_TRUE(result.output == fixture::to_bytes("earlier"));
  }
}

TEST(Weave, UnknownFiveLineOfASideFullOfGroupsIsRefusedByItsCount) {
  const side s;
  split_folder folder(std::vector<side>{s}, false);
  std::string groups = "ff ff ff ff ff ";
  // 65500 - 58 + 1 = 65443 groups are added to the five, which gives the 65448 of the message. The
  // added ones alone are one byte more than a side has after its first two blocks, and still the
  // line is refused by its count, not by the side's size.
  for (int i = 0; i < 65500 - 58 + 1; ++i) groups += "7e ";
  folder.edit_list("ff ff ff ff ff \r\n", groups + "\r\n");
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "ERROR! Line 10 of filelist.txt holds 65448 byte groups where 5 belong.\n" + pause_text);
}

TEST(Weave, FileCountEditedToZeroSkipsTheSidesRecordsAndReadsTheNextSide) {
  const side first = with_files({numbered_file(0, 5), numbered_file(1, 6)});
  const side second = with_files({numbered_file(7, 9)});
  split_folder folder({first, second}, true);
  // Only the first side counts two files, so the text stands once. Records past the count are
  // hidden files otherwise, but with a count of 0 neither of the two is: both are skipped though
  // 00.dka and 01.dka are there.
  folder.edit_list("[FILES]02", "[FILES]00");
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + "WARNING! Side a holds no file: ares drops it and every side after it.\n" + success);
  side none;
  none.file_count = 0;
  EXPECT_TRUE(result.output == fixture::image({none, second}, true));
}

TEST(Weave, HeaderLineDecidesTheImageHeader) {
  split_folder removed(fixture::sample_sides(), true);
  removed.edit_list("HEADER\r\n", "");
  const auto without = weave(removed.fs);
  EXPECT_EQ(without.status, 0);
  EXPECT_TRUE(without.output == bytes(removed.image.begin() + 16, removed.image.end()));

  // Only the "H" changed: no image header, and the header line read as the
  // start of the first side record, whose first line then ends too soon.
  split_folder changed({with_files({})}, true);
  changed.edit_list("HEADER\r\n", "hEADER\r\n");
  const auto misread = weave(changed.fs);
  EXPECT_EQ(misread.status, 1);
  EXPECT_EQ(misread.console, banner + "ERROR! Line 2 of filelist.txt is 3 bytes short.\n"
                                      " An editor may have removed blanks at its end; the merger reads the list by position.\n" +
                                 pause_text);
  EXPECT_FALSE(changed.fs.contents.count("new.fds"));
}

// No whole split has no side: a count of 0 is the mark of a split that
// was stopped, whatever follows it.
TEST(Weave, SideCountOfZeroIsAnUnfinishedList) {
  // The count is a raw byte after [SIDES], not a digit, so the strings hold a zero byte and need
  // their lengths. The shortest list ends at the count itself, and has to be told as unfinished,
  // not as one that ends too early.
  for (const std::string& list : {std::string("[SIDES]\0\r\nHEADER\r\n", 18), std::string("[SIDES]\0\r\n", 10),
                                 std::string("[SIDES]\0", 8)}) {
    files::memory_file_system fs;
    fs.contents["filelist.txt"] = fixture::to_bytes(list);
    fs.contents["new.fds"] = fixture::to_bytes("an earlier image");
    const auto result = weave(fs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + "ERROR! filelist.txt is not finished: its side count is 0.\n"
                                       " Was the split that wrote it stopped?\n" + pause_text);
    EXPECT_EQ(result.output, fixture::to_bytes("an earlier image"));
  }
}

// A merge that stops writes nothing: an earlier file of the output's name
// stays byte for byte, and where there was none, none is left.
TEST(Weave, MergeThatStopsLeavesTheOutputAsItWas) {
  const std::vector<side> sides{with_files({numbered_file(0, 5), numbered_file(1, 6)}), with_files({numbered_file(2, 7)})};
  // Where the second side's record starts: 10 + 8 bytes for the first two lines, 202 for the
  // side's fields, 55 for each of its two files and 34 for what closes a side, 364 in all.
  const std::size_t side_b = 18 + 202 + 2 * 55 + 34;
  // The case over 65500 bytes gives 01.dka 65404 bytes: 58 for the first two blocks, 17 + 5 for
  // file 00 and 17 + 65404 for file 01 make 65501. The growth of 65398 is against the 6 bytes of
  // the split. The 65536 bytes of 02.dkb are told as too long for a file, not as too many for the
  // side.
  const struct {
    const char* name;
    std::function<void(split_folder&)> damage;
    std::string message;
  } cases[] = {
      {"a missing dump file", [](split_folder& f) { f.fs.contents.erase("01.dka"); },
       "ERROR! Cannot open file 01.dka!.\n"},
      {"a dump file over 65535 bytes", [](split_folder& f) { f.fs.contents["02.dkb"] = bytes(65536, 1); },
       "ERROR! 02.dkb is longer than 65535 bytes, the most a disk file can hold.\n"},
      {"a side over 65500 bytes", [](split_folder& f) { f.fs.contents["01.dka"] = bytes(65500 - 58 - 17 - 5 - 16, 1); },
       "ERROR! 01.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65501 bytes.\n"
       " 01.dka grew by 65398 bytes since the split.\n"},
      {"a list cut inside a record", [&](split_folder& f) { f.set_list(f.list().substr(0, side_b + 202 + 20)); },
       "ERROR! filelist.txt ends too early.\n Is the list complete?\n"},
      {"a 5-byte list", [](split_folder& f) { f.set_list("[SIDE"); },
       "ERROR! filelist.txt ends too early.\n Is the list complete?\n"},
      {"a list cut after its last record", [](split_folder& f) { f.set_list(f.list().substr(0, f.list().size() - 34)); },
       "ERROR! filelist.txt ends too early.\n Is the list complete?\n"},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier image" : ""));
      split_folder folder(sides, true);
      c.damage(folder);
      if (earlier) folder.fs.contents["new.fds"] = bytes(300000, 'x');
      const auto result = weave(folder.fs);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.console, banner + c.message + pause_text);
      EXPECT_EQ(folder.fs.contents.count("new.fds"), earlier ? 1u : 0u);
      if (earlier) {
        EXPECT_TRUE(result.output == bytes(300000, 'x'));
      }
    }
  }
}

// Every record after the counted ones is a hidden file of its own number.
// One whose dump file was removed, or whose number is no hex number, is
// left out with a line of its own; the later ones are still rebuilt, in
// the list's order, and the next side is read from its own record.
TEST(Weave, HiddenFilesFollowTheirRecordsAndOneLeftOutIsTold) {
  const side removed = with_files({numbered_file(0, 5), numbered_file(1, 6), numbered_file(2, 7)}, 1);
  const side two_hidden =
      with_files({numbered_file(0, 5), numbered_file(1, 6), numbered_file(9, 7), numbered_file(0x20, 8)}, 2);
  const side extra = with_files({numbered_file(0, 5)});
  const side out_of_turn = with_files({numbered_file(0, 5), numbered_file(1, 4), numbered_file(9, 6)}, 1);
  // The hidden numbers 40 and then 02 do not rise, and 02 is below the counted 03: the records
  // decide the order, not the numbers.
  const side two_out_of_turn = with_files({numbered_file(3, 5), numbered_file(0x40, 6), numbered_file(2, 7)}, 2);
  // Side b holds a file 20 as well, so 20.dkb is in the folder when 20.dka is removed: a dump file
  // taken from the wrong side would show.
  const side next = with_files({numbered_file(0x20, 8), numbered_file(0x21, 9)});
  const side next_hidden = with_files({numbered_file(0x20, 8), numbered_file(0x0a, 9)}, 1);
  const std::string no_02 = "There is no dump file 02.dka: the hidden file 02 of side a is left out.\n";
  const std::string no_09 = "There is no dump file 09.dka: the hidden file 09 of side a is left out.\n";
  const std::string no_20 = "There is no dump file 20.dka: the hidden file 20 of side a is left out.\n";
  const struct {
    const char* name;
    std::vector<side> sides;
    std::vector<std::string> remove;
    std::string add;
    std::string edit_from, edit_to;  // in the list
    std::vector<std::size_t> left_out;  // of side a's files
    std::string lines;
  } cases[] = {
      {"removed hidden dump", {removed, next}, {"02.dka"}, "", "", "", {2}, no_02},
      {"the first of two hidden removed", {two_hidden, next}, {"09.dka"}, "", "", "", {2}, no_09},
      {"the second of two hidden removed", {two_hidden, next}, {"20.dka"}, "", "", "", {3}, no_20},
      {"both hidden removed", {two_hidden, next}, {"09.dka", "20.dka"}, "", "", "", {2, 3}, no_09 + no_20},
      {"a hidden file of side b removed", {two_hidden, next_hidden}, {"0A.dkb"}, "", "", "", {},
       "There is no dump file 0A.dkb: the hidden file 0A of side b is left out.\n"},
      {"dump without record", {extra, next}, {}, "01.dka", "", "", {}, ""},
      {"hidden out of turn", {out_of_turn, next}, {}, "", "", "", {}, ""},
      {"two hidden out of turn", {two_out_of_turn, next}, {}, "", "", "", {}, ""},
      {"hidden number not hex", {out_of_turn, next}, {}, "", "[FILE]09", "[FILE]0x", {2},
       "The hidden file on line 17 of filelist.txt is left out: its number 0x is no hex number.\n"},
      {"hidden number not hex, first digit", {out_of_turn, next}, {}, "", "[FILE]09", "[FILE]g9", {2},
       "The hidden file on line 17 of filelist.txt is left out: its number g9 is no hex number.\n"},
      {"the first hidden number not hex", {two_hidden, next}, {}, "", "[FILE]09", "[FILE]0x", {2},
       "The hidden file on line 17 of filelist.txt is left out: its number 0x is no hex number.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder(c.sides, false);
    for (const std::string& name : c.remove) folder.fs.contents.erase(name);
    if (!c.add.empty()) folder.fs.contents[c.add] = bytes(3, 0x33);
    if (!c.edit_from.empty()) folder.edit_list(c.edit_from, c.edit_to);
    // Nothing but the new image may differ afterwards: the dump file of a record left out, or one
    // without a record, stays in the folder.
    const auto before = folder.fs.contents;
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.lines + success);
    std::vector<side> merged = c.sides;
    // From the back, so that an index still names the same file after an erase: for {2, 3} a first
    // erase at 2 would move file 3 to 2. The hidden count goes down with each, which leaves the
    // count in the image as it was.
    for (auto i = c.left_out.rbegin(); i != c.left_out.rend(); ++i) {
      merged[0].files.erase(merged[0].files.begin() + static_cast<std::ptrdiff_t>(*i));
      --merged[0].hidden;
    }
    if (!c.remove.empty() && c.remove[0].ends_with(".dkb")) {
      merged[1].files.pop_back();
      merged[1].hidden = 0;
    }
    EXPECT_TRUE(result.output == fixture::image(merged, false));
    auto after = folder.fs.contents;
    after.erase("new.fds");
    EXPECT_TRUE(after == before);
  }
}

TEST(Weave, LookOutWrapsFromFFToZero) {
  side s = with_files({numbered_file(0xff, 5), numbered_file(0x00, 6), numbered_file(0x01, 7)}, 2);
  split_folder folder({s}, false);
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.output == folder.image);
  // Byte 57 is the file count: there is no image header before the side, its first block takes
  // bytes 0 to 55, and the count follows the second block's code at 56. It says 1, three files
  // less the two hidden.
  EXPECT_EQ(result.output[57], 1);
}

TEST(Weave, ShortListStopsWithAMessage) {
  split_folder folder({with_files({numbered_file(0, 5), numbered_file(1, 6)}), with_files({numbered_file(2, 7)})}, true);
  const std::string whole = folder.list();
  const std::size_t side_b = 18 + 202 + 2 * 55 + 34;
  // A cut at 7 leaves out the count byte and one at 9 splits its line end. Then come three inside
  // the first side's 202 bytes of fields, one 30 bytes into its first file record, one a byte
  // before the second side and one inside that side.
  const std::size_t cuts[] = {0, 7, 9, 18 + 100, 18 + 109, 18 + 199, 18 + 202 + 30, side_b - 1, side_b + 150};
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    folder.set_list(whole.substr(0, cut));
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 1);
    const std::string tail = "ERROR! filelist.txt ends too early.\n Is the list complete?\n" + pause_text;
    ASSERT_GE(result.console.size(), tail.size());
    EXPECT_EQ(result.console.substr(result.console.size() - tail.size()), tail);
  }
  // The last side's trailer belongs to the list: cut anywhere before its
  // end, the list ends too early; whole, it merges.
  for (const std::size_t cut : {whole.size() - 34 - 2 - 1, whole.size() - 34, whole.size() - 1}) {
    // 37 bytes off cuts into the last file record, 34 takes just the part that closes the side,
    // and 1 only the last byte of the list.
    SCOPED_TRACE(cut);
    folder.set_list(whole.substr(0, cut));
    EXPECT_EQ(weave(folder.fs).status, 1);
  }
  // Checked after all the cuts, so not one of those runs left the file; the whole list then merges
  // in the same folder, which shows that the cuts alone caused the stops.
  EXPECT_FALSE(folder.fs.contents.count("new.fds"));
  folder.set_list(whole);
  const auto complete = weave(folder.fs);
  EXPECT_EQ(complete.status, 0) << complete.console;
  EXPECT_TRUE(complete.output == folder.image);
}

// The side-full stop names the file that no longer fits and the files
// that grew to fill the side, the largest growth first.
TEST(Weave, SideFullStopNamesTheFilesThatGrew) {
  // Side a: a program of 4096 bytes, characters of 8192 and three banks,
  // 52 bytes of the side left; side b holds one file.
  const std::vector<side> sides{
      with_files({numbered_file(1, 4096), numbered_file(2, 8192), numbered_file(3, 16384), numbered_file(4, 16384),
                  numbered_file(5, 20249)}),
      with_files({numbered_file(1, 100)})};
  // The side takes 58 + 5 * 17 + 65305 = 65448 bytes at the split. The total in a message ends
  // with the file that does not fit: with 01.dka at 62786 bytes, 58 + 17 + 62786 + 17 + 8192 =
  // 71070, files 03 to 05 not counted. A file that shrank is not named, but its bytes count:
  // 02.dka 153 larger and 01.dka 96 smaller give 65448 + 57 = 65505.
  const struct {
    const char* name;
    std::map<std::string, std::size_t> sizes;  // the dump files edited, to these sizes
    std::string message;
  } cases[] = {
      {"one grown file fills the side", {{"01.dka", 62786}},
       "ERROR! 02.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 71070 bytes.\n"
       " 01.dka grew by 58690 bytes since the split.\n"},
      {"two grown, the larger first", {{"01.dka", 4096 + 30}, {"03.dka", 16384 + 40000}},
       "ERROR! 03.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 68811 bytes.\n"
       " 03.dka grew by 40000 bytes since the split.\n 01.dka grew by 30 bytes since the split.\n"},
      {"one byte more, one shrunk", {{"02.dka", 8192 + 53 + 100}, {"01.dka", 4000}},
       "ERROR! 05.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65505 bytes.\n"
       " 02.dka grew by 153 bytes since the split.\n"},
      {"the same growth in the list's order", {{"02.dka", 8192 + 27}, {"01.dka", 4096 + 27}},
       "ERROR! 05.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65502 bytes.\n"
       " 01.dka grew by 27 bytes since the split.\n 02.dka grew by 27 bytes since the split.\n"},
      {"none grew: a rest fills the side", {{"REST.dka", 100}},
       "ERROR! REST.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65548 bytes.\n"},
      {"a file after the full one grew too", {{"02.dka", 8192 + 53}, {"05.dka", 20249 + 1}},
       "ERROR! 05.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65502 bytes.\n"
       " 02.dka grew by 53 bytes since the split.\n 05.dka grew by 1 byte since the split.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder(sides, true);
    // Here resize cuts a file or fills it up with 0x5A, and operator[] makes one that is not
    // there, as REST.dka.
    for (const auto& [name, size] : c.sizes) folder.fs.contents[name].resize(size, 0x5A);
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + c.message + pause_text);
  }
}

// A [SIDES] edited below the sides the list holds makes an image of the
// sides it counts; a warning names the sides left out, and the merge ends
// with status 0.
TEST(Weave, SideCountBelowTheListsSidesWarnsOfTheSidesLeftOut) {
  std::vector<side> sides;
  for (int i = 0; i < 4; ++i) {
    // Each side's first file has its own size, 10 to 13 bytes, so an image with the wrong sides of
    // the four would differ.
    side s = with_files({numbered_file(0, 10 + static_cast<std::size_t>(i)), numbered_file(1, 20)}, 1);
    s.side_number = static_cast<std::uint8_t>(i % 2);
    sides.push_back(s);
  }
  const struct {
    int count;
    std::string lines;
  } cases[] = {
      {1, "WARNING! [SIDES] says 1 side; the list holds 3 more after it: sides b, c and d are left out.\n"},
      {2, "WARNING! [SIDES] says 2 sides; the list holds 2 more after them: sides c and d are left out.\n"},
      {3, "WARNING! [SIDES] says 3 sides; the list holds 1 more after them: side d is left out.\n"
          "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"},
      {4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    split_folder folder(sides, true);
    folder.edit_list(std::string("[SIDES]\x04\r\n"), std::string("[SIDES]") + static_cast<char>(c.count) + "\r\n");
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.lines + success);
    const std::vector<side> counted(sides.begin(), sides.begin() + c.count);
    EXPECT_TRUE(result.output == fixture::image(counted, true));
  }
  // A side after the counted ones that is cut short is no side left out.
  split_folder cut(sides, true);
  cut.edit_list(std::string("[SIDES]\x04\r\n"), std::string("[SIDES]\x03\r\n"));
  const std::string text = cut.list();
  // 40 bytes are the 34 that close side d and 6 of its last file record, so that side is no longer
  // whole; no warning names it, and the merge of the three counted sides goes on.
  cut.set_list(text.substr(0, text.size() - 40));
  const auto result = weave(cut.fs);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n" + success);
}

TEST(Weave, RefusesDumpFilesBeyondTheLimits) {
  // Beside a first file of 30000 bytes the second can have 65500 - 58 - 17 - 30000 - 17 = 35408.
  // One more is refused, and as the file had 1 byte at the split, its growth is 35408 too. 65536
  // bytes are told as too long for the size field, while 65535 get as far as the side's room: 58 +
  // 17 + 5 + 17 + 65535 = 65632.
  const struct {
    const char* name;
    std::size_t first_size;
    std::size_t second_size;
    std::string message;
  } cases[] = {
      {"longer than the size field", 5, 65536,
       "ERROR! 01.dka is longer than 65535 bytes, the most a disk file can hold.\n"},
      {"past the side's end", 30000, 65500 - 58 - 17 - 30000 - 17 + 1,
       "ERROR! 01.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65501 bytes.\n"
       " 01.dka grew by 35408 bytes since the split.\n"},
      {"65535 bytes, the most the size field holds, past the side's end", 5, 65535,
       "ERROR! 01.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65632 bytes.\n"
       " 01.dka grew by 65534 bytes since the split.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder({with_files({numbered_file(0, c.first_size), numbered_file(1, 1)})}, false);
    folder.fs.contents["01.dka"] = bytes(c.second_size, 0x55);
    const auto result = weave(folder.fs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + c.message + pause_text);
    EXPECT_FALSE(folder.fs.contents.count("new.fds"));
  }
  // The other side of the limit: 35408 bytes end on the side's last byte and merge.
  split_folder fits({with_files({numbered_file(0, 30000), numbered_file(1, 1)})}, false);
  fits.fs.contents["01.dka"] = bytes(65500 - 58 - 17 - 30000 - 17, 0x55);
  EXPECT_EQ(weave(fits.fs).status, 0);
}

// A folder that takes no new file (the image is written to one before it
// replaces the name): refused before the walk, the name as it was. What
// the walk would meet after it, a missing dump file or a bad digit in the
// list, is never reached.
TEST(Weave, OutputWhoseFolderTakesNoNewFileIsRefusedBeforeTheWalk) {
  // The merger loads filelist.txt before it opens the output, but reads its fields and the dump
  // files only after that, so the folder's refusal comes first in all three cases. A list that was
  // missing altogether would be told before it.
  const struct {
    const char* name;
    bool dump_file_missing;
    bool bad_digit;
  } cases[] = {{"nothing else wrong", false, false},
               {"a dump file missing", true, false},
               {"a bad digit in the list", false, true}};
  for (const auto& c : cases) {
    for (const bool older : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(older ? "over an older image" : "with none");
      split_folder folder({with_files({numbered_file(0, 5), numbered_file(1, 7)})}, false);
      if (older) folder.fs.contents["new.fds"] = fixture::to_bytes("older");
      if (c.dump_file_missing) folder.fs.contents.erase("01.dka");
      if (c.bad_digit) {
        std::string list = folder.list();
        list[list.find("[MAKER]") + 7] = 'g';
        folder.set_list(list);
      }
      folder.fs.protected_folders.insert(".");
      const auto before = folder.fs.contents;
      const auto result = weave(folder.fs);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.console, banner + "Error opening new.fds.\n Is its folder write-protected?\n" + pause_text);
      // The whole map is compared, so a new file left half-made beside the name would fail too.
      EXPECT_EQ(folder.fs.contents, before);
    }
  }
}

TEST(Weave, OutputThatCannotBeWrittenIsNoSuccess) {
  split_folder folder({with_files({numbered_file(0, 5)})}, false);
  folder.fs.full.insert("new.fds");
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "ERROR! Cannot write new.fds.\n Not enough disk space?\n" + pause_text);
}

// The number of the operation, in a merge of the folder, whose verb and
// name (its start) are those; 0 where there is none.
int operation_number(const split_folder& folder, const std::string& input, const std::string& operation) {
  // Each round runs the merge on a fresh copy of the folder and lets its n-th operation fail. A
  // round in which nothing failed had fewer than n operations, so the search ends there. The text
  // is matched by its start, since the name of the new file goes on after "new.fds.".
  for (int n = 1;; ++n) {
    files::memory_file_system fs = folder.fs;
    fs.fail_at = n;
    // The split has already counted operations in this folder; n counts from the merge's first.
    fs.operations = 0;
    weave(fs, input);
    if (fs.failed.empty()) return 0;
    if (fs.failed.starts_with(operation)) return n;
  }
}

// The errors that the systems give at each step of the output, against the
// line that names the cause: the older image stands in every case.
TEST(Weave, EachErrorOfTheSystemNamesItsCause) {
  using files::step;
  // 252 + 4 = 256 bytes, one more than the 255 that a name may have.
  const std::string long_name = std::string(252, 'n') + ".fds";
  const std::string opening = "Error opening new.fds.\n";
  const std::string writing = "ERROR! Cannot write new.fds.\n";
  // One error gets different lines by its step: EACCES at the new file asks about the folder, at
  // the open of the image about spelling too; Windows error 5 at the rename asks for another
  // program, at the open for spelling or protection. The dot tells the two files apart: "create
  // new.fds." is the new file beside the name, while "create new.fds" takes whichever create comes
  // first, the open of the image itself.
  const struct {
    const char* error;
    files::cause why;
    const char* operation;  // the step's operation on the image, failed
    std::string message;
    bool long_name = false;
  } cases[] = {
      {"ENOSPC at the write", files::cause_of_errno(ENOSPC, step::write), "write new.fds.",
       writing + " Not enough disk space?\n"},
      {"EDQUOT at the flush", files::cause_of_errno(EDQUOT, step::write), "flush new.fds.",
       writing + " Not enough disk space?\n"},
      {"ENOSPC at the new file (no inodes)", files::cause_of_errno(ENOSPC, step::make), "create new.fds.",
       opening + " Not enough disk space?\n"},
      {"ENAMETOOLONG at the open", files::cause_of_errno(ENAMETOOLONG, step::open), "create n",
       "Error opening " + long_name + ".\n The name is longer than the file system takes (256 bytes in one name, 255 at most).\n",
       true},
      {"EROFS at the new file", files::cause_of_errno(EROFS, step::make), "create new.fds.",
       opening + " Is its folder write-protected?\n"},
      {"EACCES at the new file", files::cause_of_errno(EACCES, step::make), "create new.fds.",
       opening + " Is its folder write-protected?\n"},
      {"EACCES at the open of the image", files::cause_of_errno(EACCES, step::open), "create new.fds",
       opening + " Spelling? Write-protected?\n"},
      {"ENOENT at the new file", files::cause_of_errno(ENOENT, step::make), "create new.fds.",
       opening + " Spelling? Write-protected?\n"},
      {"EPERM at the rename", files::cause_of_errno(EPERM, step::rename), "rename new.fds",
       writing + " Is its folder write-protected?\n"},
      {"ENOENT at the rename", files::cause_of_errno(ENOENT, step::rename), "rename new.fds",
       writing + " Another program changed its folder while the new file was written; new.fds is as it was.\n"},
      {"EIO at the write", files::cause_of_errno(EIO, step::write), "write new.fds.",
       writing + " Not enough disk space?\n"},
      {"ERROR_SHARING_VIOLATION at the open", files::cause_of_windows_error(32, step::open), "create new.fds",
       opening + " Is it open in another program?\n"},
      {"ERROR_ACCESS_DENIED at the rename", files::cause_of_windows_error(5, step::rename), "rename new.fds",
       writing + " Is it open in another program?\n"},
      {"ERROR_SHARING_VIOLATION at the rename", files::cause_of_windows_error(32, step::rename), "rename new.fds",
       writing + " Is it open in another program?\n"},
      {"ERROR_ACCESS_DENIED at the open", files::cause_of_windows_error(5, step::open), "create new.fds",
       opening + " Spelling? Write-protected?\n"},
      {"ERROR_DISK_FULL at the write", files::cause_of_windows_error(112, step::write), "write new.fds.",
       writing + " Not enough disk space?\n"},
      {"ERROR_WRITE_PROTECT at the new file", files::cause_of_windows_error(19, step::make), "create new.fds.",
       opening + " Is its folder write-protected?\n"},
  };
  split_folder folder({with_files({numbered_file(0, 5)})}, false);
  const bytes older = fixture::to_bytes("the older image");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string name = c.long_name ? long_name : "new.fds";
    split_folder at = folder;
    at.fs.contents[name] = older;
    at.fs.operations = 0;
    const int n = operation_number(at, name + "\n", c.operation);
    // A name longer than the system takes is refused before it is opened,
    // with the same line.
    if (!c.long_name) {
      ASSERT_GT(n, 0);
    }
    at.fs.fail_at = n;
    at.fs.injected_cause = c.why;
    const auto result = weave(at.fs, name + "\n", name);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + c.message + pause_text);
    EXPECT_EQ(result.output, older);
  }
}

TEST(Weave, FailureBeforeTheImageIsWholeNeverWritesTheOutput) {
  split_folder folder({with_files({numbered_file(0, 5), numbered_file(1, 6)})}, false);
  // Two faults at once: the missing dump file is told and the full disk is not, because the image
  // is written only after the dump files have been read.
  folder.fs.contents.erase("01.dka");
  folder.fs.full.insert("new.fds");
  const auto result = weave(folder.fs);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "ERROR! Cannot open file 01.dka!.\n" + pause_text);
}

TEST(Weave, OpensTheListBeforeCreatingTheOutput) {
  files::memory_file_system fs;
  fs.contents["new.fds"] = fixture::to_bytes("keep me");
  const auto missing = weave(fs);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.console, banner + "Error opening filelist.txt.\n Correct spelling?\n" + pause_text);
  EXPECT_EQ(fs.contents.at("new.fds"), fixture::to_bytes("keep me"));

  split_folder folder({with_files({numbered_file(0, 5)})}, false);
  const std::string long_name(260, 'n');
  folder.fs.folders.insert("dir");
  const struct {
    std::string name;
    std::string why;
  } cases[] = {{"dir", " Spelling? Write-protected?\n"}, {long_name, " The name is longer than the file system takes (260 bytes in one name, 255 at most).\n"}};
  for (const auto& c : cases) {
    const auto refused = weave(folder.fs, c.name + "\n", c.name);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.console, banner + "Error opening " + c.name + ".\n" + c.why + pause_text);
  }
  EXPECT_FALSE(folder.fs.contents.count(long_name));
}

}  // namespace

namespace {

TEST(Weave, RestFileFollowsTheLastFileBeforeTheZeroFill) {
  side s = with_files({numbered_file(0, 10), numbered_file(1, 20)});
  s.rest = {0x12, 0x50, 0x52, 0x4f, 0x54, 0x45, 0x43, 0x54};
  split_folder folder({s, with_files({numbered_file(2, 5)})}, true);
  // The splitter has to put the bytes after the last file into REST.dka first; if it did not, the
  // merges below would say nothing about that file.
  ASSERT_EQ(folder.fs.contents.at("REST.dka"), s.rest);
  EXPECT_TRUE(weave(folder.fs).output == folder.image);

  // An edited rest file is written as it stands; without one the side is
  // zero-filled, and side b never takes side a's.
  folder.fs.contents["REST.dka"] = {0x01, 0x00, 0x02};
  side edited = s;
  // The zero byte in the middle belongs to the rest and stays; the zero fill starts after the 02.
  edited.rest = {0x01, 0x00, 0x02};
  EXPECT_TRUE(weave(folder.fs).output == fixture::image({edited, with_files({numbered_file(2, 5)})}, true));
  folder.fs.contents.erase("REST.dka");
  side none = s;
  none.rest.clear();
  // Side b is built without a rest in all three merges, while a REST.dka lies in the folder for
  // two of them: the letter at the end of the name ties a rest to its side.
  EXPECT_TRUE(weave(folder.fs).output == fixture::image({none, with_files({numbered_file(2, 5)})}, true));
}

// A hidden file's dump file or a rest file that is there but cannot be
// read stops the merge; a name that holds no regular file (a folder, a
// device) is no such file, and the side is merged without it.
TEST(Weave, HiddenAndRestFilesThatCannotBeReadStopTheMergeAndFoldersAreNone) {
  side s = with_files({numbered_file(0, 10), numbered_file(1, 20)}, 1);
  s.rest = {0x12, 0x34};
  side without = with_files({numbered_file(0, 10), numbered_file(1, 20)}, 1);
  without.files.pop_back();
  without.hidden = 0;
  without.rest = s.rest;
  side no_rest = s;
  no_rest.rest.clear();
  const struct {
    const char* name;
    std::string file;
    bool folder;  // else unreadable
    std::optional<side> merged;
  } cases[] = {
      {"unreadable hidden file", "01.dka", false, std::nullopt},
      {"unreadable rest file", "REST.dka", false, std::nullopt},
      {"a folder for the hidden file", "01.dka", true, without},
      {"a folder for the rest file", "REST.dka", true, no_rest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder({s}, false);
    if (c.folder) {
      folder.fs.contents.erase(c.file);
      folder.fs.folders.insert(c.file);
    } else {
      folder.fs.unreadable.insert(c.file);
    }
    const auto result = weave(folder.fs);
    if (!c.merged) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.console, banner + "ERROR! Cannot open file " + c.file + "!.\n"
                                         " The file is there but cannot be read.\n" + pause_text);
      EXPECT_FALSE(folder.fs.contents.count("new.fds"));
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_TRUE(result.output == fixture::image({*c.merged}, false));
  }
}

TEST(Weave, SideWhoseCountIsZeroComesBackWithTheBlocksAfterIt) {
  side s = with_files({numbered_file(0, 10), numbered_file(1, 0)});
  // The blocks of both files stay in the image while its count says 0. The splitter makes no
  // 00.dka for them, as is checked below, so the merge has to bring them back as bytes after the
  // counted files, CRCs included in a QD image.
  s.file_count = 0;
  for (const bool qd : {false, true}) {
    SCOPED_TRACE(qd ? "QD" : "plain");
    files::memory_file_system fs;
    const bytes image = qd ? fixture::qd_image({s, side{}}) : fixture::image({s, side{}}, false);
    fs.contents["game.fds"] = image;
    console::memory_console con("game.fds\n");
    ASSERT_EQ(carve::run(fs, con), 0);
    EXPECT_EQ(fs.contents.count("00.dka"), 0u);
    const auto result = weave(fs, qd ? "new.qd\n" : "new.fds\n", qd ? "new.qd" : "new.fds");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output == image);
  }
}

TEST(Weave, WritesAQdImageWhenTheOutputNameEndsInQd) {
  side rest = with_files({numbered_file(0, 10)});
  rest.rest = {0xAA, 0, 0xBB};
  // The letter case of the ending does not matter. What was split is a plain image in each case,
  // with or without its header, so the merge has to make the CRCs itself, and the image header is
  // not carried over.
  const struct {
    const char* name;
    std::vector<side> sides;
    bool image_header;  // of the image split: a QD image has none
    std::string output;
  } cases[] = {
      {"headered sample", fixture::sample_sides(), true, "new.qd"},
      {"headerless sample in upper case", fixture::sample_sides(), false, "NEW.QD"},
      {"count above the files", {fixture::count_above_files_side()}, false, "x.Qd"},
      {"a rest after the files", {rest, side{}}, true, "new.qd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    split_folder folder(c.sides, c.image_header);
    const auto result = weave(folder.fs, c.output + "\n", c.output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + success);
    EXPECT_TRUE(result.output == fixture::qd_image(c.sides));
  }
  // Any other name is a plain image.
  split_folder folder(fixture::sample_sides(), true);
  // Only the end of the name counts: .qd before .fds gives a plain image, here with its header.
  EXPECT_TRUE(weave(folder.fs, "new.qd.fds\n", "new.qd.fds").output == folder.image);
}

TEST(Weave, SideFitCountsTheCrcsOfAQdSideAndTheRest) {
  // 9 files of 6000 bytes and one of 11270: 65498 bytes in a plain side,
  // 65542 with their CRCs.
  std::vector<fixture::disk_file> files;
  for (std::uint8_t i = 0x10; i < 0x19; ++i) files.push_back(numbered_file(i, 6000));
  files.push_back(numbered_file(5, 11270));
  // Plain, the side takes 58 + 10 * 17 + 54000 + 11270 = 65498 bytes. The QD form adds 2 bytes to
  // each of 22 blocks, two for the side and two for each file, 44 in all. So one folder fits as
  // .fds and is refused as .qd, though no file grew since the split.
  split_folder full({with_files(files)}, false);
  EXPECT_TRUE(weave(full.fs).output == full.image);
  auto result = weave(full.fs, "new.qd\n", "new.qd");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "ERROR! 05.dka does not fit on side a: a side holds 65536 bytes.\n"
                                     " The side's files would take 65542 bytes.\n" + pause_text);
  full.fs.contents["05.dka"].resize(11264);  // to the side's last byte
  EXPECT_EQ(weave(full.fs, "new.qd\n", "new.qd").status, 0);

  // The rest: to the side's last byte fits, one byte more does not.
  const side one = with_files({numbered_file(0, 10)});
  const struct {
    const char* output;
    // 85 is 58 + 17 + 10 for a side with one file of 10 bytes; 93 adds the CRCs of its four
    // blocks.
    std::size_t room;  // after the file
    std::string message;
  } rests[] = {
      {"new.fds", 65500 - 85,
       "ERROR! REST.dka does not fit on side a: a side holds 65500 bytes.\n The side's files would take 65501 bytes.\n"},
      {"new.qd", 65536 - 93,
       "ERROR! REST.dka does not fit on side a: a side holds 65536 bytes.\n The side's files would take 65537 bytes.\n"},
  };
  for (const auto& r : rests) {
    SCOPED_TRACE(r.output);
    split_folder folder({one}, false);
    folder.fs.contents["REST.dka"] = bytes(r.room, 0x5A);
    const auto fits = weave(folder.fs, std::string(r.output) + "\n", r.output);
    EXPECT_EQ(fits.status, 0);
    // The names are compared through std::string because r.output is a plain pointer, and two
    // pointers would compare by address. The last byte of 0x5A then shows that no zero fill
    // follows the rest.
    EXPECT_EQ(fits.output.size(), r.output == std::string("new.qd") ? 65536u : 65500u);
    EXPECT_EQ(fits.output.back(), 0x5A);
    folder.fs.contents["REST.dka"].push_back(0x5A);
    const auto over = weave(folder.fs, std::string(r.output) + "\n", r.output);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.console, banner + r.message + pause_text);
  }
}

TEST(Weave, RestFileIsNoNameForTheNewImage) {
  // The side has no rest, so there is no rest file to lose: the name alone is refused.
  split_folder folder({with_files({numbered_file(0, 10)})}, false);
  const auto result = weave(folder.fs, "REST.dka\n", "REST.dka");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console,
            banner + "ERROR! The new image cannot be named REST.dka:\n it would replace a rest file.\n" + pause_text);
}

// One run at a time in a folder: the merge takes the folder's lock before
// its exceptions list and lets it go once the list and the dump files are
// read, before its image is put in place. A merge that finds another run
// there says so first, and waits.
TEST(Weave, HoldsTheFoldersLockFromItsExceptionsListToTheLastDumpFile) {
  for (const bool held_by_another : {false, true}) {
    SCOPED_TRACE(held_by_another ? "another run there" : "a free folder");
    split_folder folder({fixture::with_files({numbered_file(0, 30), numbered_file(1, 20)})}, false);
    // The exceptions list takes 01.dka out of this copy of the same image, so the merge writes
    // that dump file before it reads it, and both steps can be looked for in the record.
    folder.fs.contents["src.fds"] = folder.image;
    folder.fs.contents["except.txt"] = fixture::to_bytes("src.fds\r\n01.dka       FILE1   \r\n");
    folder.fs.record.clear();
    if (held_by_another) folder.fs.locked_by_another.insert(".");
    const weave_result result = weave(folder.fs);
    EXPECT_EQ(result.status, 0) << result.console;
    const auto& record = folder.fs.record;
    // An entry that is not in the record gets the record's size as its place, after all others.
    // With no unlock at all the last comparison fails, since no place is greater than that.
    const auto place = [&](const std::string& entry) {
      return static_cast<std::size_t>(std::find(record.begin(), record.end(), entry) - record.begin());
    };
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), held_by_another ? "wait lock ." : "lock .");
    const std::size_t unlocked = place("unlock .");
    EXPECT_LT(place("read 01.dka"), unlocked);
    const auto dump_written = std::find_if(record.begin(), record.end(), [](const std::string& entry) {
      return entry.starts_with("rename 01.dka");
    });
    EXPECT_LT(static_cast<std::size_t>(dump_written - record.begin()), unlocked) << "the pre-pass under the lock";
    // The image is renamed after the unlock: another run may then work with the list and the dump
    // files while this one still writes.
    EXPECT_LT(unlocked, place("rename new.fds"));
    const std::string waiting = "Waiting for the split or merge that works in this folder...\n";
    // The waiting line comes even before the banner, since the lock is taken before the banner is
    // printed; a free folder gives no such line.
    EXPECT_EQ(result.console.starts_with(waiting), held_by_another) << result.console;
  }
}

}  // namespace
