#include "shared/console.h"

#include <gtest/gtest.h>
#include "tests/memory_console.h"

namespace {

TEST(FirstWord, SkipsBlanksTabsAndLineEndsThenStopsAtTheNext) {
  const struct {
    const char* input;
    std::optional<std::string> word;
  } cases[] = {
      {"game.fds\n", "game.fds"},
      {"  \t\r\n game.fds rest\n", "game.fds"},
      {"my game.fds\n", "my"},
      {"a\tb", "a"},
      {"", std::nullopt},
      {" \n\t ", std::nullopt},
  };
  for (const auto& c : cases) {
    std::size_t used = 0;
    EXPECT_EQ(console::first_word(c.input, used), c.word) << c.input;
  }
}

TEST(MemoryConsole, ShowsEachPauseAsTheNonWaitingPause) {
  console::memory_console con("x");
  con.print("Starting files.");
  con.pause();
  EXPECT_EQ(con.output, "Starting files.Press any key to continue . . . \n");
  EXPECT_EQ(con.pauses, 1);
  EXPECT_EQ(con.read_word(), "x");
  EXPECT_EQ(con.read_word(), std::nullopt);
}

}  // namespace
