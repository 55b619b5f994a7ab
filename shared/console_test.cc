/*
 * Checks how the memory console reads words and records pauses, comparing the word and the count
 * of characters taken for each input.
 */
#include "shared/console.h"

#include <gtest/gtest.h>

#include "tests/memory_console.h"

namespace {

TEST(ReadWord, SkipsBlanksTabsAndLineEndsThenStopsAtTheNextAndReadsNoFurther) {
  const struct {
    const char* input;
    std::optional<std::string> word;
    // The separator that ends the word counts as taken: "game.fds\n" gives 8 + 1 = 9, but "last"
    // gives 4, as input ends first.
    std::size_t read;  // characters taken from the input
  } cases[] = {
      {"game.fds\n", "game.fds", 9},
      {"  \t\r\n game.fds rest\n", "game.fds", 15},
      {"my game.fds\n", "my", 3},
      {"a\tb", "a", 2},
      {"last", "last", 4},
      {"", std::nullopt, 0},
      {" \n\t ", std::nullopt, 4},
  };
  for (const auto& c : cases) {
    console::memory_console con(c.input);
    EXPECT_EQ(con.read_word(), c.word) << c.input;
    EXPECT_EQ(con.read(), c.read) << c.input;
  }
}

// The second read gives nothing because the first used up "x".
TEST(MemoryConsole, ShowsEachPauseAsTheNonWaitingPause) {
  console::memory_console con("x");
  con.print("Starting files.");
  con.wait();
  EXPECT_EQ(con.output, "Starting files.Press any key to continue . . . \n");
  EXPECT_EQ(con.pauses, 1);
  EXPECT_EQ(con.read_word(), "x");
  EXPECT_EQ(con.read_word(), std::nullopt);
}

}  // namespace
