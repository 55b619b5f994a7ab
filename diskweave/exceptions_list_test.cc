#include "diskweave/exceptions_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/image_builder.h"

namespace {

using weave::entry_fault;

weave::exceptions_list read(const std::string& text) { return weave::read_exceptions_list(fixture::to_bytes(text)); }

// Only where the selection line's end stands tells its shape: the name
// field may hold any byte.
TEST(ExceptionsList, SelectionLineShapeFollowsWhereItsEndStands) {
  const struct {
    const char* name;
    std::string line;  // after "src.fds\r\n"
    std::optional<entry_fault> fault;
  } cases[] = {
      {"in place", "00.dka       MAIN    \r\n", std::nullopt},
      {"the list's end in place", "00.dka       MAIN    ", std::nullopt},
      {"CR LF in the name, in place", "00.dka       A\r\nB    \r\n", std::nullopt},
      {"tab in the name, in place", "00.dka       \t\tTAB   \r\n", std::nullopt},
      {"CR LF in the name at the list's end", "00.dka       A\r\nB    ", entry_fault::width},
      {"CR LF early", "00.dka      MAIN    \r\n", entry_fault::width},
      {"a byte too many", "00.dka        MAIN    \r\n", entry_fault::width},
      {"LF in its place", "00.dka       MAIN    \n", entry_fault::line_ends},
      {"tab in the dump field", "00.dka\tMAIN    \r\n", entry_fault::tab},
      {"tab in the name, ending early", "00.dka       MA\tN\r\n", entry_fault::tab},
      {"tab in the name, cut", "00.dka       MA\tN", entry_fault::tab},
      {"cut in the name", "00.dka       MAI", entry_fault::cut_short},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = read("src.fds\r\n" + c.line);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].fault, c.fault);
    EXPECT_EQ(list.entries[0].source, "src.fds");
  }
}

TEST(ExceptionsList, EntriesStopAtTheFirstFaultAndTheirImagesGoOn) {
  const auto list = read("\xEF\xBB\xBF" "a.fds\r\n00.dka       MAIN    \r\n"
                         "b.fds\r\n01.dka      MAIN    \r\n"  // one blank short
                         "c.fds\r\n02.dka       MAIN    \r\n");
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].start, 3u);
  ASSERT_TRUE(list.entries[0].dump);
  EXPECT_EQ(list.entries[0].dump->name, "00.dka");
  EXPECT_EQ(list.entries[0].dump->side_letter, 'a');
  EXPECT_EQ(list.entries[0].file_name, fixture::to_bytes("MAIN    "));
  EXPECT_EQ(list.entries[1].fault, entry_fault::width);
  EXPECT_FALSE(list.entries[1].dump);
  // The images go on past the entry out of its place, from where its
  // selection line would end.
  EXPECT_EQ(list.images, (std::vector<std::string>{"a.fds", "b.fds", ".fds"}));
}

TEST(ExceptionsList, DumpFieldsAreCheckedAsFarAsTheEntriesStandInTheirPlaces) {
  const std::string first = "a.fds\r\n00.dka       MAIN    \r\n";
  const std::string misnamed = "b.fds\r\ngames.fds    MAIN    \r\n";
  const auto found = read(first + misnamed);
  ASSERT_TRUE(found.misnamed);
  EXPECT_EQ(found.misnamed->source, "b.fds");
  EXPECT_EQ(found.misnamed->name, "games.fds");
  EXPECT_FALSE(read(first + "x.fds\r\n00.dka\tMAIN    \r\n" + misnamed).misnamed);
  // A tab in a name field is a byte of the name: its entry is carried out,
  // and the check goes on past it.
  const auto past_tab = read(first + "x.fds\r\n01.dka       \t\tTAB   \r\n" + misnamed);
  ASSERT_TRUE(past_tab.misnamed);
  EXPECT_EQ(past_tab.misnamed->name, "games.fds");
}

}  // namespace
