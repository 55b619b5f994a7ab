// The names of files as each system's rules read them: both sets of rules
// run here, whichever system the tests are built for.
#include "platform/path_rules.h"

#include <gtest/gtest.h>

namespace {

using path_rules::posix;
using path_rules::windows;

TEST(DumpFileForm, TwoUpperCaseHexDigitsDotDkAndOneCharacter) {
  const struct {
    const char* name;
    bool posix, windows;
  } cases[] = {
      {"0A.dkb", true, true},   {"FF.dk{", true, true},   {"0a.dkb", false, true}, {"0A.DKB", false, true},
      {"0A.dkb.", false, true}, {"0A.dkb ", false, true}, {"0G.dkb", false, false}, {"0A.dk", false, false},
      {"0A.dkbb", false, false}, {"0A-dkb", false, false}, {"new.fds", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_names::has_dump_file_form(c.name, posix), c.posix) << c.name;
    EXPECT_EQ(file_names::has_dump_file_form(c.name, windows), c.windows) << c.name;
  }
}

// The names that the merger reads as dump files, as except.txt must write
// them: upper-case digits, ".dk" and a side letter from "a" on that can
// name files.
TEST(DumpFileName, IsWhatTheMergerReads) {
  const struct {
    std::string name;
    bool posix, windows;
  } cases[] = {
      {"0A.dkb", true, true},     {"FF.dk{", true, true},     {"00.dk~", true, true},
      {"00.dk\x7f", true, false}, {"00.dk\xff", true, false}, {"00.dk|", true, false},
      {"0a.dkb", false, false},   {"0A.DKB", false, false},   {"0A.dkB", false, false},
      {"0A.dk`", false, false},   {"0A.dk/", false, false},   {std::string("0A.dk\0", 6), false, false},
      {"0A.dkb.", false, false},  {"0A.dkbb", false, false},  {"gamesa.fds", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_names::is_dump_file_name(c.name, posix), c.posix) << c.name;
    EXPECT_EQ(file_names::is_dump_file_name(c.name, windows), c.windows) << c.name;
  }
}

// Outside Windows every letter names files but those that no plain file
// name holds: the NUL of the 160th side, "/", "\" and ":". On Windows only
// "a" to "~" do, but "|".
TEST(SideLetter, NamesFilesButWhereNoFileNameHoldsIt) {
  for (int letter = 0; letter < 256; ++letter) {
    const char c = static_cast<char>(letter);
    const bool refused = c == '\0' || c == '/' || c == '\\' || c == ':';
    EXPECT_EQ(file_names::side_letter_names_files(c, posix), !refused) << letter;
    const bool on_windows = letter >= 'a' && letter <= '~' && c != '|';
    EXPECT_EQ(file_names::side_letter_names_files(c, windows), on_windows) << letter;
  }
}

TEST(SameName, ExactOutsideWindowsAndFoldedOnIt) {
  const struct {
    const char* a;
    const char* b;
    bool posix, windows;
  } cases[] = {
      {"except.txt", "except.txt", true, true},   {"Except.TXT", "except.txt", false, true},
      {"except.txt.", "except.txt", false, true}, {"except.txt . ", "except.txt", false, true},
      {"except.tx", "except.txt", false, false},  {"game.fds", "except.txt", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_names::same_name(c.a, c.b, posix), c.posix) << c.a;
    EXPECT_EQ(file_names::same_name(c.a, c.b, windows), c.windows) << c.a;
  }
}

TEST(SplitPath, FolderThatCanBeOpenedAndLastPart) {
  const struct {
    const file_names::name_rules& rules;
    const char* name;
    const char* folder;
    const char* last;
  } cases[] = {
      {posix, "new.fds", ".", "new.fds"},
      {posix, "./except.txt", "./.", "except.txt"},
      {posix, "/home/me/disk/except.txt", "/home/me/disk/.", "except.txt"},
      {posix, "sub/../0A.dkb", "sub/../.", "0A.dkb"},
      {posix, "/x", "/.", "x"},
      // A backslash and a colon are a name's own characters there.
      {posix, "roms\\x.fds", ".", "roms\\x.fds"},
      {posix, "C:x.fds", ".", "C:x.fds"},
      {windows, "new.fds", ".", "new.fds"},
      {windows, "roms/x.fds", "roms/.", "x.fds"},
      {windows, "C:\\Games\\roms\\x.fds", "C:\\Games\\roms\\.", "x.fds"},
      {windows, "roms\\sub/x.fds", "roms\\sub/.", "x.fds"},
      {windows, "C:x.fds", "C:.", "x.fds"},
  };
  for (const auto& c : cases) {
    const auto parts = file_names::split_path(c.name, c.rules);
    EXPECT_EQ(parts.folder, c.folder) << c.name;
    EXPECT_EQ(parts.last, c.last) << c.name;
  }
}

TEST(RestFileForm, RestDotDkAndOneCharacter) {
  const struct {
    const char* name;
    bool posix, windows, any_case;
  } cases[] = {
      {"REST.dka", true, true, true},    {"REST.dk{", true, true, true},   {"rest.dka", false, true, true},
      {"REST.DKB", false, true, true},   {"REST.dka.", false, true, false}, {"REST.dk", false, false, false},
      {"REST.dkab", false, false, false}, {"RESTS.dk", false, false, false}, {"00.dka", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_names::has_rest_file_form(c.name, posix), c.posix) << c.name;
    EXPECT_EQ(file_names::has_rest_file_form(c.name, windows), c.windows) << c.name;
    EXPECT_EQ(file_names::has_rest_file_form_in_any_case(c.name, posix), c.any_case) << c.name;
  }
}

TEST(QdImageName, EndsInDotQdInAnyLetterCase) {
  const struct {
    const char* name;
    bool qd;
  } cases[] = {
      {"game.qd", true}, {"GAME.QD", true},  {"x.Qd", true},     {"sub/x.qD", true},  {".qd", true},
      {"game.fds", false}, {"game.qdx", false}, {"gameqd", false}, {"qd", false}, {"game.q", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_names::names_qd_image(c.name, posix), c.qd) << c.name;
    EXPECT_EQ(file_names::names_qd_image(c.name, windows), c.qd) << c.name;
  }
  // Windows drops the trailing dots and blanks: the image it writes ends in .qd.
  EXPECT_FALSE(file_names::names_qd_image("game.qd. ", posix));
  EXPECT_TRUE(file_names::names_qd_image("game.qd. ", windows));
}

// The checks without rules read names as the system built for does.
TEST(ThisSystem, ReadsNamesByItsOwnRules) {
#ifdef _WIN32
  EXPECT_EQ(&path_rules::this_system, &windows);
  EXPECT_STREQ(file_names::side_letter_refused_where, " on Windows");
#else
  EXPECT_EQ(&path_rules::this_system, &posix);
  EXPECT_STREQ(file_names::side_letter_refused_where, "");
#endif
  const auto& rules = path_rules::this_system;
  for (const char* name : {"0A.dkb", "0a.dkb.", "REST.dka", "rest.DKA", "x.QD", "x.qd ", "C:\\roms\\x.fds"}) {
    EXPECT_EQ(file_names::has_dump_file_form(name), file_names::has_dump_file_form(name, rules)) << name;
    EXPECT_EQ(file_names::has_rest_file_form(name), file_names::has_rest_file_form(name, rules)) << name;
    EXPECT_EQ(file_names::names_qd_image(name), file_names::names_qd_image(name, rules)) << name;
    EXPECT_EQ(file_names::same_name(name, "0A.DKB"), file_names::same_name(name, "0A.DKB", rules)) << name;
    EXPECT_EQ(file_names::split_path(name).last, file_names::split_path(name, rules).last) << name;
  }
}

#ifndef _WIN32
// How many characters a name holds, as the prompt's limit counts them:
// each UTF-8 character once outside Windows, any other byte on its own.
TEST(NameLength, CountsCharactersNotBytes) {
  const struct {
    std::string name;
    std::size_t posix;
  } cases[] = {
      {"", 0},
      {"new.fds", 7},
      {"\xC3\xA9t\xC3\xA9.fds", 7},           // "été.fds"
      {"\xE3\x82\xBC\xE3\x83\xAB\xE3\x83\x80", 3},  // three kana
      {"\xF0\x9F\x8E\xAE.fds", 5},           // one character outside the BMP
      {"\xFF\xFE.fds", 6},                   // bytes that are no UTF-8
      {"\xC3.fds", 5},                       // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(path_rules::name_length(c.name), c.posix) << c.name;
}

// The limits of the system's names, in bytes: 255 in each part of a path,
// PATH_MAX with the NUL that ends it.
TEST(TooLongToOpen, EachPartAndTheWholePathInBytes) {
  using measure = path_rules::too_long::measure;
  const auto kana = [](int count) {
    std::string name;
    for (int i = 0; i < count; ++i) name += "\xE3\x81\x82";  // 3 bytes each
    return name;
  };
  std::string path_most;
  while (path_most.size() < 4093) path_most += "d/";
  path_most += "x";
  ASSERT_EQ(path_most.size(), 4095u);
  const struct {
    std::string name;
    std::optional<measure> counted;
    std::size_t length;
  } cases[] = {
      {std::string(255, 'n'), std::nullopt, 0},
      {std::string(256, 'n'), measure::bytes_in_one_name, 256},
      {"a/" + std::string(255, 'n') + "/b", std::nullopt, 0},
      {"a/" + std::string(257, 'n') + "/b", measure::bytes_in_one_name, 257},
      {"/" + std::string(256, 'n'), measure::bytes_in_one_name, 256},
      {kana(85), std::nullopt, 0},
      {kana(86), measure::bytes_in_one_name, 258},
      {path_most, std::nullopt, 0},
      {path_most + "x", measure::bytes_in_all, 4096},
      {"", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    const auto why = path_rules::too_long_to_open(c.name);
    ASSERT_EQ(why.has_value(), c.counted.has_value());
    if (!why) continue;
    EXPECT_EQ(why->counted, *c.counted);
    EXPECT_EQ(why->length, c.length);
    EXPECT_EQ(why->most, *c.counted == measure::bytes_in_all ? 4095u : 255u);
  }
}
#endif

}  // namespace
