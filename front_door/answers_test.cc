#include "front_door/answers.h"

#include <gtest/gtest.h>

#include "tests/memory_console.h"

namespace {

TEST(ReadAnswer, TakesTheWholeLineTrimmedAndUnquotedAndReadsNoFurther) {
  const struct {
    std::string input;
    std::optional<std::string> answer;
    std::size_t read;  // characters taken from the input
  } cases[] = {
      {"game.fds\n", "game.fds", 9},
      {"game.fds\r\nnext\n", "game.fds", 10},
      {"my game.fds\n", "my game.fds", 12},
      {"Zelda no Densetsu (Japan).fds\r\nrest", "Zelda no Densetsu (Japan).fds", 31},
      {"  \t\r\n\n my game.fds rest\n", "my game.fds rest", 24},
      {"  my game.fds \t\r\nnext", "my game.fds", 17},
      {"\"my game.fds\"\n", "my game.fds", 14},
      {" \t\"C:\\Games\\my game.fds\" \r\n", "C:\\Games\\my game.fds", 27},
      // One pair, and only around the whole line.
      {"\" padded \"\n", " padded ", 11},
      {"\"\"x\"\"\n", "\"x\"", 6},
      {"\"a\" \"b\"\n", "a\" \"b", 8},
      {"\"half.fds\n", "\"half.fds", 10},
      {"\"\n", "\"", 2},
      {"\"\"\n", "", 3},
      {"a\tb\n", "a\tb", 4},
      {"a\rb\n", "a\rb", 4},
      {std::string("a\0b\n", 4), std::string("a\0b", 3), 4},
      {"last", "last", 4},
      {"  last  ", "last", 8},
      {"last\r", "last", 5},
      {"", std::nullopt, 0},
      {" \n\t \r\n", std::nullopt, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // A new console for each case starts the count of characters taken at zero.
    console::memory_console con(c.input);
    EXPECT_EQ(con.read_answer(), c.answer);
    // The count shows that reading stops at the LF: game.fds, CR and LF make 8 + 2 = 10, and
    // "next" stays for a later reader.
    EXPECT_EQ(con.read(), c.read);
  }
}

TEST(MemoryConsole, ShowsEachPauseAsTheNonWaitingPause) {
  console::memory_console con("x");
  con.print("Starting files.");
  con.wait();
  EXPECT_EQ(con.output, "Starting files.Press any key to continue . . . \n");
  EXPECT_EQ(con.pauses, 1);
  // The pause took nothing from the input, so the x is still there to be the answer.
  EXPECT_EQ(con.read_answer(), "x");
  // The x ended with the input, so a second reading meets the end at once and gives nothing.
  EXPECT_EQ(con.read_answer(), std::nullopt);
}

TEST(ShellWord, QuotesEscapesAndHomeAsAShellReadsThem) {
  const struct {
    std::string text;
    std::optional<std::string> word;
  } cases[] = {
      {"'/home/me/roms/Zelda no Densetsu (Japan) [b].fds'", "/home/me/roms/Zelda no Densetsu (Japan) [b].fds"},
      {"Zelda\\ no\\ Densetsu\\ \\(Japan\\).fds", "Zelda no Densetsu (Japan).fds"},
      {"~/roms/x.fds", "/home/me/roms/x.fds"},
      {"~/'my game'.fds", "/home/me/my game.fds"},
      {"'~/x.fds'", "~/x.fds"},
      {"a~/x.fds", "a~/x.fds"},
      {"'it'\\''s.fds'", "it's.fds"},
      {"\"it's \\\"new\\\" \\$1 \\a.fds\"", "it's \"new\" $1 \\a.fds"},
      {"'a'\"b\"c", "abc"},
      {"two words.fds", std::nullopt},
      {"'open.fds", std::nullopt},
      {"\"open.fds", std::nullopt},
      {"end\\", std::nullopt},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The home folder is an argument here, so no row depends on the environment. In 'it'\''s.fds'
    // the first quotes give it, the escaped quote gives ', and the rest is plain: it's.fds.
    EXPECT_EQ(console::shell_word(c.text, "/home/me"), c.word);
  }
  EXPECT_EQ(console::shell_word("~/x.fds", ""), "~/x.fds") << "no home, no expansion";
  // A home that already ends in a slash gets no second one, else this would be //x.fds.
  EXPECT_EQ(console::shell_word("~/x.fds", "/"), "/x.fds");
}

}  // namespace

namespace {

#ifndef _WIN32
// A new name at the merger's prompt is read as a shell word only where, as
// typed, it cannot be meant; elsewhere one pair of single quotes goes.
TEST(NewNameAsMeant, AShellWordOnlyWhereTheNameAsTypedCannotBeMeant) {
  setenv("HOME", "/home/me", 1);
  const struct {
    std::string typed;
    bool tilde_stands;
    std::string name;
  } cases[] = {
      {"my\\ new\\ game.fds", false, "my new game.fds"},
      {"Zelda\\ \\(Japan\\).fds", false, "Zelda (Japan).fds"},
      {"it\\'s.fds", false, "it's.fds"},
      {"say\\\"hi\\\".fds", false, "say\"hi\".fds"},
      {"~/out.fds", false, "/home/me/out.fds"},
      {"~/'my game.fds'", false, "/home/me/my game.fds"},
      // A folder ~ of the current folder: the name is meant as typed.
      {"~/out.fds", true, "~/out.fds"},
      {"~out.fds", false, "~out.fds"},
      {"a/~/out.fds", false, "a/~/out.fds"},
      // A backslash before another character is the name's own.
      {"new\\game.fds", false, "new\\game.fds"},
      {"new\\\\game.fds", false, "new\\\\game.fds"},
      {"'new game.fds'", false, "new game.fds"},
      {"it's.fds", false, "it's.fds"},
      // Not one word: the name as typed, less a pair of single quotes.
      {"my\\ new game.fds", false, "my\\ new game.fds"},
      {"half\\ 'open.fds", false, "half\\ 'open.fds"},
      // ~/ and no one word: the home folder, the rest as typed.
      {"~/roms/Zelda no Densetsu (Japan) Link's.fds", false, "/home/me/roms/Zelda no Densetsu (Japan) Link's.fds"},
      {"~/half 'open.fds", false, "/home/me/half 'open.fds"},
      {"~/roms/Zelda no Densetsu.fds", true, "~/roms/Zelda no Densetsu.fds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(console::new_name_as_meant(c.typed, c.tilde_stands), c.name);
  }
}
#endif

}  // namespace

namespace {

#ifndef _WIN32
// What the splitter tries for an answer, in turn, and the reading it
// tells when none names a file.
TEST(ReadingsOf, AsTypedThenAsAShellWordThenWithTheHomeFolder) {
  setenv("HOME", "/home/me", 1);
  const struct {
    std::string typed;
    std::vector<std::string> readings;
    std::string read_as;
  } cases[] = {
      {"game.fds", {"game.fds"}, ""},
      {"my game.fds", {"my game.fds"}, ""},
      {"'my game.fds'", {"'my game.fds'", "my game.fds"}, " (read as my game.fds)"},
      {"~/game.fds", {"~/game.fds", "/home/me/game.fds"}, " (read as /home/me/game.fds)"},
      {"~/roms/Zelda no Densetsu (Japan).fds",
       {"~/roms/Zelda no Densetsu (Japan).fds", "/home/me/roms/Zelda no Densetsu (Japan).fds"},
       " (read as /home/me/roms/Zelda no Densetsu (Japan).fds)"},
      {"~/it's.fds", {"~/it's.fds", "/home/me/it's.fds"}, " (read as /home/me/it's.fds)"},
      {"~/my\\ game.fds", {"~/my\\ game.fds", "/home/me/my game.fds", "/home/me/my\\ game.fds"},
       " (read as /home/me/my game.fds)"},
      {"a~/x y.fds", {"a~/x y.fds"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(console::readings_of(c.typed), c.readings);
    EXPECT_EQ(console::read_as(c.typed), c.read_as);
  }
}
#endif

}  // namespace
