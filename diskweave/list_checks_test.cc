// What the merger refuses in a list, and the edits it follows: line ends
// moved, records that are neither files nor a trailer, lists left by a
// stopped split.
#include <gtest/gtest.h>

#include <functional>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

namespace {

using fixture::numbered_file;
using fixture::pause_text;
using fixture::side;
using fixture::with_files;

const std::string& banner = fixture::weave_banner;

struct merge {
  int status;
  std::string console;
};

merge run_weave(files::memory_file_system& fs) {
  console::memory_console con("new.fds\n");
  const int status = weave::run(fs, con);
  return {status, con.output};
}

files::memory_file_system split(const std::vector<side>& sides, bool image_header) {
  files::memory_file_system fs;
  fs.contents["game.fds"] = fixture::image(sides, image_header);
  console::memory_console con("game.fds\n");
  EXPECT_EQ(carve::run(fs, con), 0);
  return fs;
}

std::string& list_of(files::memory_file_system& fs, std::string& text) {
  text = fixture::to_string(fs.contents.at("filelist.txt"));
  return text;
}

// Replaces the one place where `from` stands in the list.
void edit(files::memory_file_system& fs, const std::string& from, const std::string& to) {
  std::string text;
  list_of(fs, text);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
  fs.contents["filelist.txt"] = fixture::to_bytes(text.replace(at, from.size(), to));
}

std::string neither(int line) {
  return "ERROR! Line " + std::to_string(line) + " of filelist.txt is neither a file record nor the side's trailer.\n";
}

TEST(ListChecks, RecordsThatAreNeitherFilesNorTheTrailerAreRefused) {
  // Side a: two counted files and a hidden one, lines 3 to 20; side b from
  // line 21.
  const std::vector<side> sides{
      with_files({numbered_file(0, 5), numbered_file(1, 6), numbered_file(2, 7)}, 1),
      with_files({numbered_file(3, 8)})};
  const struct {
    const char* name;
    std::string from, to;
    std::string message;
  } cases[] = {
      {"a counted record's key", "[FILE]00", "[FILX]00", neither(16)},
      {"a trailer's key", "[DISK SPACE USED] 7e", "[DISK SPACE UZED] 7e", neither(19)},
      {"a record where the trailer stands",
       std::string("[DISK SPACE USED] 7e (00126)\0\0\r\n", 32),
       "[FILE]04 [ID]44 FILE4    [RAM]600c [SIZE]0001 [TYPE]0\r\n", neither(20)},
      {"the last side's trailer cut", std::string("[DISK SPACE USED] 52 (00082)\0\0\r\n\r\n", 34),
       "[DISK SPACE USED]", "ERROR! filelist.txt ends too early.\n Is the list complete?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fs = split(sides, true);
    fs.contents["new.fds"] = bytes(1000, 'x');
    edit(fs, c.from, c.to);
    const merge result = run_weave(fs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + c.message + pause_text);
    EXPECT_TRUE(fs.contents.at("new.fds") == bytes(1000, 'x'));
  }
}

// An editor that breaks unknown 5's line in two, with CR LF or a lone LF,
// moves every line after it.
TEST(ListChecks, UnknownFivesLineBrokenInTwoIsRefused) {
  for (const std::string line_break : {"\r\n", "\n"}) {
    SCOPED_TRACE(line_break.size() == 1 ? "LF" : "CR LF");
    auto fs = split({with_files({numbered_file(0, 5)})}, false);
    fs.contents["new.fds"] = bytes(1000, 'x');
    edit(fs, "[????]ff ff ff ff ff \r\n", "[????]ff" + line_break + "ff ff ff ff \r\n");
    const merge result = run_weave(fs);
    EXPECT_EQ(result.status, 1);
    // A CR LF right after the first group stands where its blank belongs.
    const std::string message = line_break.size() == 1
                                    ? "ERROR! Line 10 of filelist.txt does not end in CR LF where it should.\n"
                                      " An editor may have changed it; the merger reads the list by position.\n"
                                    : "ERROR! Line 10 of filelist.txt is 1 byte short.\n"
                                      " An editor may have removed blanks at its end; the merger reads the list by "
                                      "position.\n";
    EXPECT_EQ(result.console, banner + message + pause_text);
    EXPECT_TRUE(fs.contents.at("new.fds") == bytes(1000, 'x'));
  }
}

// Edits the merger follows as it always has.
TEST(ListChecks, RemovedRecordsStillMergeAndBadDigitsStop) {
  const std::vector<side> sides{with_files({numbered_file(0, 5), numbered_file(1, 6)}), with_files({numbered_file(3, 8)})};
  std::vector<side> without = sides;
  without[0].files.pop_back();
  without[0].file_count = 2;

  auto removed = split(sides, false);
  edit(removed, "[FILE]01 [ID]41 FILE1    [RAM]6003 [SIZE]0006 [TYPE]0\r\n", "");
  const merge merged = run_weave(removed);
  EXPECT_EQ(merged.status, 0) << merged.console;
  EXPECT_TRUE(removed.contents.at("new.fds") == fixture::image(without, false));

  auto bad_digit = split(sides, false);
  edit(bad_digit, "[ID]41", "[ID]4g");
  const merge warned = run_weave(bad_digit);
  EXPECT_EQ(warned.status, 1);
  EXPECT_EQ(warned.console, banner + "ERROR! Invalid hex string 4g read!\n It stands on line 16 of filelist.txt.\n" + pause_text);
  EXPECT_FALSE(bad_digit.contents.count("new.fds"));
}

// A list as a stopped split leaves it: cut where the run stopped, with 0
// where the side count goes.
bytes stopped_list(files::memory_file_system& fs, std::size_t length) {
  bytes list = fs.contents.at("filelist.txt");
  list.resize(length);
  list[7] = 0;
  return list;
}

TEST(ListChecks, ListsOfStoppedSplitsAreRefused) {
  const std::string unfinished =
      "ERROR! filelist.txt is not finished: its side count is 0.\n Was the split that wrote it stopped?\n";
  // 40 sides, stopped at side 36's first pause: its side record written.
  std::vector<side> forty(40, with_files({numbered_file(0, 3)}));
  auto at_side_36 = split(forty, false);
  const std::size_t side_record = 202, one_side = 202 + 55 + 34;
  at_side_36.contents["filelist.txt"] = stopped_list(at_side_36, 10 + 35 * one_side + side_record);
  // 32 sides, stopped at the last side's last hidden-file pause: every
  // record written but the last trailer.
  std::vector<side> thirty_two(31, with_files({numbered_file(0, 3)}));
  thirty_two.push_back(with_files({numbered_file(0, 3), numbered_file(1, 4)}, 1));
  auto at_last_hidden = split(thirty_two, true);
  at_last_hidden.contents["filelist.txt"] =
      stopped_list(at_last_hidden, at_last_hidden.contents.at("filelist.txt").size() - 34);

  for (auto* fs : {&at_side_36, &at_last_hidden}) {
    fs->contents["new.fds"] = bytes(300000, 'x');
    const merge result = run_weave(*fs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner + unfinished + pause_text);
    EXPECT_TRUE(fs->contents.at("new.fds") == bytes(300000, 'x'));
  }
}

}  // namespace
