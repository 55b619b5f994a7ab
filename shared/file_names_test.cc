#include "shared/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DumpFileName, FileNumberInUpperCaseHexThenSideLetter) {
  const struct {
    std::uint8_t number;
    char letter;
    const char* name;
  } cases[] = {
      {0x09, 'a', "09.dka"}, {0x0A, 'a', "0A.dka"}, {0x9F, 'b', "9F.dkb"},
      {0xA0, 'c', "A0.dkc"}, {0xFF, 'a', "FF.dka"}, {0xAB, 'b', "AB.dkb"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_names::dump_file_name(c.number, c.letter), c.name);
}

TEST(PlainFileName, RefusesSeparatorsDriveColonsAndNul) {
  EXPECT_TRUE(file_names::is_plain_file_name("0A.dka"));
  EXPECT_TRUE(file_names::is_plain_file_name("0A.dk{"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk/"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk\\"));
  EXPECT_FALSE(file_names::is_plain_file_name("0A.dk:"));
  EXPECT_FALSE(file_names::is_plain_file_name(std::string("0A.dk\0", 6)));
  EXPECT_FALSE(file_names::is_plain_file_name(""));
}

TEST(DumpFileForm, TwoUpperCaseHexDigitsDotDkAndOneCharacter) {
  const struct {
    const char* name;
    bool posix, windows;
  } cases[] = {
      {"0A.dkb", true, true},   {"FF.dk{", true, true},   {"0a.dkb", false, true}, {"0A.DKB", false, true},
      {"0A.dkb.", false, true}, {"0A.dkb ", false, true}, {"0G.dkb", false, false}, {"0A.dk", false, false},
      {"0A.dkbb", false, false}, {"0A-dkb", false, false}, {"new.fds", false, false},
  };
#ifdef _WIN32
  for (const auto& c : cases) EXPECT_EQ(file_names::has_dump_file_form(c.name), c.windows) << c.name;
#else
  for (const auto& c : cases) EXPECT_EQ(file_names::has_dump_file_form(c.name), c.posix) << c.name;
#endif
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
#ifdef _WIN32
    EXPECT_EQ(file_names::is_dump_file_name(c.name), c.windows) << c.name;
#else
    EXPECT_EQ(file_names::is_dump_file_name(c.name), c.posix) << c.name;
#endif
  }
}

// Outside Windows every letter names files but those that no plain file
// name holds: the NUL of the 160th side, "/", "\" and ":".
TEST(SideLetter, NamesFilesButWhereNoFileNameHoldsIt) {
#ifndef _WIN32
  for (int letter = 0; letter < 256; ++letter) {
    const char c = static_cast<char>(letter);
    const bool refused = c == '\0' || c == '/' || c == '\\' || c == ':';
    EXPECT_EQ(file_names::side_letter_names_files(c), !refused) << letter;
  }
#endif
  EXPECT_TRUE(file_names::side_letter_names_files('a'));
  EXPECT_FALSE(file_names::side_letter_names_files('\0'));
}

TEST(SameName, ExactOutsideWindowsAndFoldedOnIt) {
  const struct {
    const char* a;
    const char* b;
    bool posix, windows;
  } cases[] = {
      {"filelist.txt", "filelist.txt", true, true},   {"FileList.TXT", "filelist.txt", false, true},
      {"filelist.txt.", "filelist.txt", false, true}, {"filelist.txt . ", "filelist.txt", false, true},
      {"filelist.tx", "filelist.txt", false, false},  {"except.txt", "filelist.txt", false, false},
  };
#ifdef _WIN32
  for (const auto& c : cases) EXPECT_EQ(file_names::same_name(c.a, c.b), c.windows) << c.a;
#else
  for (const auto& c : cases) EXPECT_EQ(file_names::same_name(c.a, c.b), c.posix) << c.a;
#endif
}

TEST(SplitPath, FolderThatCanBeOpenedAndLastPart) {
  const struct {
    const char* name;
    const char* folder;
    const char* last;
  } cases[] = {
      {"new.fds", ".", "new.fds"},
      {"./filelist.txt", "./.", "filelist.txt"},
      {"/home/me/disk/filelist.txt", "/home/me/disk/.", "filelist.txt"},
      {"sub/../0A.dkb", "sub/../.", "0A.dkb"},
      {"/x", "/.", "x"},
  };
  for (const auto& c : cases) {
    const auto parts = file_names::split_path(c.name);
    EXPECT_EQ(parts.folder, c.folder) << c.name;
    EXPECT_EQ(parts.last, c.last) << c.name;
  }
}

TEST(RestFileName, RestDotDkThenSideLetter) {
  EXPECT_EQ(file_names::rest_file_name('a'), "REST.dka");
  EXPECT_EQ(file_names::rest_file_name('{'), "REST.dk{");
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
#ifdef _WIN32
    EXPECT_EQ(file_names::has_rest_file_form(c.name), c.windows) << c.name;
#else
    EXPECT_EQ(file_names::has_rest_file_form(c.name), c.posix) << c.name;
    EXPECT_EQ(file_names::has_rest_file_form_in_any_case(c.name), c.any_case) << c.name;
#endif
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
  for (const auto& c : cases) EXPECT_EQ(file_names::names_qd_image(c.name), c.qd) << c.name;
}

}  // namespace
