// diskweave run as a program on a list of which one line end was changed
// from CR LF to LF, as an editor or a copy may do: each kind of line is
// refused with its own number, and an earlier image stays as it was.
#include <gtest/gtest.h>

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

}  // namespace
