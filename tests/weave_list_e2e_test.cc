// diskweave run as a program on a list of which one line end was changed
// from CR LF to LF, as an editor or a copy may do: each kind of line is
// refused with its own number, and an earlier image stays as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e.h"

namespace {

using fixture::numbered_file;
using fixture::with_files;

// The list with the line end of line `line` (from 1) made a lone LF.
bytes with_lf_at_line(const bytes& list, int line) {
  bytes out = list;
  int seen = 0;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '\r' && out[i + 1] == '\n' && ++seen == line) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      return out;
    }
  }
  ADD_FAILURE() << "no line " << line;
  return out;
}

TEST(WeaveProgram, EachLineEndChangedToLfIsRefusedWithItsLineNumber) {
  // Side a: lines 3 to 20, two counted files and a hidden one; side b:
  // lines 21 to 36.
  const std::vector<fixture::side> sides{
      with_files({numbered_file(0, 500), numbered_file(1, 600), numbered_file(2, 700)}, 1),
      with_files({numbered_file(3, 800)})};
  const struct {
    const char* name;
    int line;
  } cases[] = {
      {"the header line", 2},        {"a side record's first line", 3}, {"the disk name line", 4},
      {"the [BOOT] line", 10},        {"the unknown 5 line", 11},        {"the line after it", 12},
      {"the [FILES] line", 15},       {"a file record", 16},             {"a hidden file's record", 18},
      {"a trailer's tally line", 19}, {"the empty line", 20},            {"side b's first line", 21},
      {"side b's file record", 34},   {"the last line", 36},
  };
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(sides, true));
  ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  const bytes list = folder.files().at("filelist.txt");
  const bytes earlier(300 * 1024, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("filelist.txt", with_lf_at_line(list, c.line));
    folder.write("new.fds", earlier);
    auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave"), "new.fds\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, fixture::weave_banner + "ERROR! Line " + std::to_string(c.line) +
                                  " of filelist.txt does not end in CR LF where it should.\n"
                                  " An editor may have changed it; the merger reads the list by position.\n" +
                                  fixture::pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
  // The first line keeps the message of a whole list converted.
  folder.write("filelist.txt", with_lf_at_line(list, 1));
  const auto first = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.console, fixture::weave_banner + "ERROR! The lines of filelist.txt do not end in CR LF.\n"
                                                   " An editor may have changed them; the merger reads the list by position.\n" +
                               fixture::pause_text);
  EXPECT_TRUE(folder.files().at("new.fds") == earlier);
}

// Each line's blanks before its CR LF dropped, as an editor set to trim
// them saves the list.
bytes without_trailing_blanks(const bytes& list) {
  bytes out;
  for (const std::uint8_t b : list) {
    if (b == '\r') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    out.push_back(b);
  }
  return out;
}

TEST(WeaveProgram, ListSavedByAnEditorIsReadAfterItsByteOrderMarkOrRefusedWhereItLostBlanks) {
  const std::vector<fixture::side> sides{with_files({numbered_file(0, 500), numbered_file(1, 600)}),
                                         with_files({numbered_file(3, 800)})};
  const auto folder = fixture::test_folder();
  const bytes image = fixture::image(sides, true);
  folder.write("game.fds", image);
  ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  const bytes list = folder.files().at("filelist.txt");

  // A byte order mark in front: the same image.
  bytes marked(3 + list.size());
  marked[0] = 0xEF;
  marked[1] = 0xBB;
  marked[2] = 0xBF;
  std::copy(list.begin(), list.end(), marked.begin() + 3);
  folder.write("filelist.txt", marked);
  const auto merged = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(merged.status, 0) << merged.console;
  EXPECT_EQ(merged.console, fixture::weave_banner + fixture::weave_success);
  EXPECT_TRUE(folder.files().at("new.fds") == image);

  // The disk name "ABC " on line 4 is the first line to lose a blank.
  folder.write("filelist.txt", without_trailing_blanks(list));
  const bytes earlier(1000, 'x');
  folder.write("new.fds", earlier);
  const auto refused = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.console, fixture::weave_banner + "ERROR! Line 4 of filelist.txt is 1 byte short.\n"
                                                     " An editor may have removed blanks at its end; the merger reads"
                                                     " the list by position.\n" +
                                 fixture::pause_text);
  EXPECT_TRUE(folder.files().at("new.fds") == earlier);
}

}  // namespace
