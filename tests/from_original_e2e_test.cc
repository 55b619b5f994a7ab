// diskweave run as a program with --from: the edit cycle of a translator,
// from the split to the patch, its lines and every file it leaves; and the
// originals it refuses before the walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "tests/bps_reader.h"
#include "tests/e2e.h"

namespace {

using fixture::pattern;
using fixture::side;

bytes text_over(bytes data, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
  return data;
}

bytes longer(bytes data, std::string_view text) {
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

// The cycle that the README and the manual page show: the split, three
// edits (a bank grown by its new text, the level's text changed in place,
// the licence screen translated), and the merge with --from.
TEST(WeaveProgram, FromOriginalEditCycleTellsEveryChangeAndWritesThePatch) {
  const auto folder = fixture::test_folder();
  const bytes original = fixture::image(fixture::game_sides(), true);
  folder.write("game.fds", original);
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  std::vector<side> edited = fixture::game_sides();
  edited[0].files[3].data = longer(edited[0].files[3].data, fixture::edit_cycle_text);
  edited[1].files[1].data = text_over(edited[1].files[1].data, 0x200, "THE CASTLE IS FAR AWAY");
  edited[0].files[0].data = text_over(edited[0].files[0].data, 0x40, "LICENCE");
  folder.write("03.dka", edited[0].files[3].data);
  folder.write("0A.dkb", edited[1].files[1].data);
  folder.write("00.dka", edited[0].files[0].data);
  auto expected = folder.files();

  const auto result = folder.run(fixture::program("diskweave") + " --no-pause --from game.fds game-en.fds", "");
  EXPECT_EQ(result.status, 0);
  const bytes image = fixture::image(edited, true);
  expected["game-en.fds"] = image;
  ASSERT_EQ(folder.files().count("game-en.bps"), 1u);
  const bytes patch = folder.files().at("game-en.bps");
  expected["game-en.bps"] = patch;
  fixture::expect_same_files(folder.files(), expected);
  const auto applied = fixture::apply_bps(original, patch);
  ASSERT_TRUE(std::holds_alternative<bytes>(applied)) << std::get<std::string>(applied);
  EXPECT_EQ(std::get<bytes>(applied), image);
  EXPECT_LT(patch.size(), 400u);
  EXPECT_EQ(result.console,
            fixture::weave_banner + "game-en.fds\n" +
                "Side a, 00.dka: 224 bytes, changed in 7 of them since game.fds.\n"
                "Side a, 03.dka: 4200 bytes, 104 more than in game.fds; loaded at c000-d067.\n"
                "WARNING! 03.dka now reaches into the range of 05.dka (d000-d7ff).\n"
                "Side a: 42501 bytes free.\n"
                "Side b, 0A.dkb: 1024 bytes, changed in 22 of them since game.fds.\n"
                "Side b: 64160 bytes free.\n"
                "WARNING! Side a no longer holds game.fds's licence data at 2800-28df (00.dka, KYODAKU-): the BIOS "
                "stops with error 20 at power-on.\n"
                "Patch game-en.bps: 180 bytes, from game.fds (CRC32 9c68e376; 2cf73c04 without its header) to "
                "game-en.fds (CRC32 427637fb; f2e9e889 without its header).\n"
                "Program files merged successfully.\n");
}

// A disk that skips the licence check, its skip moved out of the PPU's
// registers in the list: the merge warns that the BIOS now stops, and the
// check of the new image says so as a warning, where the original's boots.
TEST(WeaveProgram, FromOriginalAndTheCheckTellTheSameStopAtPowerOn) {
  const auto folder = fixture::test_folder();
  std::vector<side> sides = fixture::game_sides();
  sides[0].files[0] = {0x04, 0x00, "BYPASS  ", 0x2000, 0, bytes{0x90, 0x00}};
  folder.write("game.fds", fixture::image(sides, true));
  ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  std::string list = fixture::to_string(folder.files().at("filelist.txt"));
  const auto at = list.find("BYPASS   [RAM]2000");
  ASSERT_NE(at, std::string::npos);
  folder.write("filelist.txt", list.replace(at, 18, "BYPASS   [RAM]6000"));

  const auto merged = folder.run(fixture::program("diskweave") + " --no-pause --from game.fds game-en.fds", "");
  EXPECT_EQ(merged.status, 0);
  EXPECT_NE(merged.console.find(fixture::weave_banner + "game-en.fds\n"
                                "Side a, 04.dka: load address 2000 now 6000.\n"
                                "WARNING! Side a's 04.dka (BYPASS) no longer cuts the boot short before the licence "
                                "check: it now loads at 6000-6001 in the CPU's memory; the BIOS stops with error 20 "
                                "at power-on.\n"
                                "Patch game-en.bps: "),
            std::string::npos)
      << merged.console;

  const auto original = folder.run(fixture::program("diskcarve") + " --check game.fds", "");
  EXPECT_EQ(original.status, 0) << original.console;
  EXPECT_NE(original.console.find("game.fds: side a: note: 04.dka writes into the PPU's registers (2000-3fff), which "
                                  "cuts the boot short before the licence check; the BIOS does not load the boot "
                                  "files after it, 01.dka [licence-check-skipped]\n"),
            std::string::npos)
      << original.console;
  const auto now = folder.run(fixture::program("diskcarve") + " --check game-en.fds", "");
  EXPECT_EQ(now.status, 3) << now.console;
  EXPECT_NE(now.console.find("game-en.fds: side a: warning: no boot file loads the licence data at 2800-28df and none "
                             "skips the check: the BIOS stops with error 20 [no-licence-file]\n"),
            std::string::npos)
      << now.console;
}

// A folder merged from outside it reaches the original as it was named
// from the folder the program started in; the patch is beside the image.
TEST(WeaveProgram, FromOriginalFolderMergedFromOutsideReachesTheOriginalFromWhereItStarted) {
  const auto top = fixture::test_folder();
  const fixture::scratch_folder work(top.path(), "work");
  const bytes original = fixture::image(fixture::game_sides(), true);
  top.write("game.fds", original);
  work.write("game.fds", original);
  ASSERT_EQ(work.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  std::filesystem::remove(work.path() + "/game.fds");
  const auto result = top.run(fixture::program("diskweave") + " --no-pause --from game.fds work", "new.fds\n");
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_NE(result.console.find("The new image holds the same files as game.fds.\n"), std::string::npos)
      << result.console;
  const auto files = work.files();
  ASSERT_EQ(files.count("new.fds"), 1u);
  EXPECT_EQ(files.at("new.fds"), original);
  ASSERT_EQ(files.count("new.bps"), 1u);
  EXPECT_LT(files.at("new.bps").size(), 100u);
  const auto applied = fixture::apply_bps(original, files.at("new.bps"));
  ASSERT_TRUE(std::holds_alternative<bytes>(applied));
  EXPECT_EQ(std::get<bytes>(applied), original);
}

// An original that cannot be compared with, or an output that is the
// original under another name, stops the run with status 1 before the
// walk: every file stays as it was.
TEST(WeaveProgram, FromOriginalRefusedBeforeTheWalkLeavesEveryFile) {
  const struct {
    const char* name;
    std::string arguments;
    std::string message;
  } cases[] = {
      {"missing", "--from gone.fds new.fds",
       "ERROR! Cannot open gone.fds, the image to compare with.\n Correct spelling?\n"},
      {"a folder", "--from sub new.fds", "ERROR! sub, the image to compare with, is a folder.\n"},
      {"no disk", "--from filelist.txt new.fds",
       "ERROR! filelist.txt, the image to compare with, holds no disk: no side begins with a disk information "
       "block.\n"},
      {"the output itself", "--from game.fds ./game.fds",
       "ERROR! The new image cannot be named ./game.fds:\n it would replace game.fds, the image it is compared "
       "with.\n"},
      {"the output by a hard link", "--from game.fds other.fds",
       "ERROR! The new image cannot be named other.fds:\n it would replace game.fds, the image it is compared "
       "with.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image(fixture::game_sides(), true));
    ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
    std::filesystem::create_directory(folder.path() + "/sub");
    std::filesystem::create_hard_link(folder.path() + "/game.fds", folder.path() + "/other.fds");
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave") + " --no-pause " + c.arguments, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.console.find(c.message), std::string::npos) << result.console;
    EXPECT_EQ(result.console.find("Side a"), std::string::npos) << result.console;
    fixture::expect_same_files(folder.files(), before);
  }
}

// A patch that cannot be written is a stop with status 1, told before the
// image is put in place: an older image and an older patch stay as they
// were, and no new file is left.
TEST(WeaveProgram, FromOriginalPatchThatCannotBeWrittenStopsBeforeTheImageIsReplaced) {
  const struct {
    const char* name;
    bool folder;  // the patch's name is a folder, else a read-only file
  } cases[] = {{"a folder", true}, {"a read-only patch", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    const bytes original = fixture::image(fixture::game_sides(), true);
    folder.write("game.fds", original);
    ASSERT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
    folder.write("new.fds", "the older image");
    if (c.folder) {
      std::filesystem::create_directory(folder.path() + "/new.bps");
    } else {
      folder.write("new.bps", "the older patch");
      std::filesystem::permissions(folder.path() + "/new.bps", std::filesystem::perms::owner_read);
    }
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave") + " --no-pause --from game.fds new.fds", "");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.console.find("Error opening new.bps.\n"), std::string::npos) << result.console;
    EXPECT_EQ(result.console.find("merged successfully"), std::string::npos) << result.console;
    fixture::expect_same_files(folder.files(), before);
  }
}

}  // namespace
