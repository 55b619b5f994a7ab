// The programs run on names of files that they read: the split's image
// that is the list or a dump file, the exceptions list's own images; and
// the splitter on images that are no whole disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e.h"

namespace {

namespace stdfs = std::filesystem;
using fixture::numbered_file;
using fixture::with_files;

TEST(CarveProgram, ImageThatTheSplitWouldReplaceIsRefusedBeforeAnythingIsWritten) {
  const std::string list = "the file list", dump = "a dump file", rest = "a rest file";
  const bytes image = fixture::image({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, false);
  const struct {
    std::string answer;
    std::string why;
  } cases[] = {
      {"filelist.txt", list},      {"./filelist.txt", list}, {"list-link", list}, {"here/filelist.txt", list},
      {"00.dka", dump},            {"1F.dkz", dump},         {"dump-link.fds", dump},
      {"REST.dka", rest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto folder = fixture::test_folder();
    // A hand-edited list, and an image that is (or stands for) the file.
    folder.write("filelist.txt", image);
    folder.write("00.dka", image);
    folder.write("1F.dkz", image);
    folder.write("REST.dka", image);
    stdfs::create_directory_symlink(".", folder.path() + "/here");
    stdfs::create_symlink("filelist.txt", folder.path() + "/list-link");
    stdfs::create_symlink("00.dka", folder.path() + "/dump-link.fds");
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskcarve"), c.answer + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, fixture::carve_banner + "ERROR! " + c.answer + " cannot be split in this folder:\n" +
                                  " the split would replace it with " + c.why + ".\n" + fixture::pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
}

TEST(CarveProgram, ImageOfADumpFilesNameInAnotherFolderIsSplit) {
  const auto folder = fixture::test_folder();
  stdfs::create_directory(folder.path() + "/sub");
  const fixture::disk_file file = numbered_file(0, 10);
  folder.write("sub/00.dka", fixture::image({with_files({file})}, false));
  const auto result = folder.run(fixture::program("diskcarve"), "sub/00.dka\n");
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(folder.files().at("00.dka"), file.data);
}

}  // namespace

namespace {

// An image that ends early says so, where the block it ends in is echoed;
// the bytes it lacks still read as 0xFF.
TEST(CarveProgram, ImageThatIsNotWholeSaysWhereItEnds) {
  const bytes whole = fixture::image({with_files({numbered_file(0, 2000), numbered_file(1, 30)})}, false);
  const struct {
    const char* name;
    bytes image;
    std::string line;  // and what it follows
    bytes rest = {};   // the side's REST.dka: what stands of a cut header block
  } cases[] = {
      {"cut inside a file", bytes(whole.begin(), whole.begin() + 1000),
       "00.dka\nThe image ends at 3e8, inside this block: 1075 of its bytes read as ff.\n"},
      {"a byte past a side", [&] { bytes b = whole; b.push_back(0x01); return b; }(),
       "FILE COUNT:ff\nThe image ends at ffdd, inside this block: 55 of its bytes read as ff.\n"},
      // A counted file whose header block is cut is no file.
      {"cut inside a file's header block", bytes(whole.begin(), whole.begin() + 58 + 2017 + 5),
       "81b:3\nThe side holds 1 of its 2 counted files.\n"
       "The image ends at 820, inside this block: 11 of its bytes read as ff.\n",
       bytes(whole.begin() + 58 + 2017, whole.begin() + 58 + 2017 + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", c.image);
    const auto result = folder.run(fixture::program("diskcarve"), "game.fds\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.console.find(c.line), std::string::npos) << result.console;
    const auto files = folder.files();
    if (!c.rest.empty()) {
      EXPECT_EQ(files.count("01.dka"), 0u) << "no file of the cut header";
    }
    EXPECT_EQ(files.count("REST.dka") ? files.at("REST.dka") : bytes{}, c.rest);
  }
}

TEST(CarveProgram, SideWithoutADiskInformationBlockIsSaidSoAndSplit) {
  fixture::side odd = with_files({numbered_file(0, 10)});
  bytes image = fixture::image({with_files({numbered_file(0, 10)}), odd}, true);
  image[16 + 65500 + 5] = 'X';  // "*NINTXNDO-HVC*" on side b
  const auto folder = fixture::test_folder();
  folder.write("game.fds", image);
  const auto result = folder.run(fixture::program("diskcarve"), "game.fds\n");
  EXPECT_EQ(result.status, 0);
  const std::string line = "Side b does not begin with a disk information block.\nMAKER:31\n";
  const auto at = result.console.find(line);
  EXPECT_NE(at, std::string::npos) << result.console;
  EXPECT_EQ(result.console.find("Side a does not"), std::string::npos);
  EXPECT_EQ(folder.files().at("00.dkb"), odd.files[0].data);
}

}  // namespace

namespace {

TEST(WeaveProgram, ExceptionsListNeverWritesOverAnImageItReads) {
  const auto folder = fixture::test_folder();
  const bytes game = fixture::image({with_files({numbered_file(0, 2000), numbered_file(1, 30)})}, false);
  folder.write("gamesa.fds", game);
  folder.write("other.fds", game);
  // The second entry names its own image, whose sixth character makes it
  // side a: no dump file's name, refused before the first entry writes.
  folder.write("except.txt", std::string("other.fds\r\n01.dka       FILE1   \r\n"
                                         "gamesa.fds\r\ngamesa.fds   FILE0   \r\n"));
  auto expected = folder.files();
  auto result = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, "Exceptions list found!\n"
                            "ERROR! The dump field of the entry for gamesa.fds names no dump file: gamesa.fds.\n"
                            " Dump files are named like 0A.dkb.\n" +
                                fixture::pause_text);
  fixture::expect_same_files(folder.files(), expected);

  // An image with a dump file's name: the first entry is carried out, the
  // second would write over its own image.
  folder.write("0B.dka", game);
  folder.write("except.txt", std::string("other.fds\r\n01.dka       FILE1   \r\n"
                                         "0B.dka\r\n0B.dka       FILE0   \r\n"));
  expected = folder.files();
  result = folder.run(fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, "Exceptions list found!\n[01.dka]\nSide:a\n[0B.dka]\nSide:a\n"
                            "ERROR! [0B.dka] would replace an image that except.txt reads.\n" +
                                fixture::pause_text);
  expected["01.dka"] = numbered_file(1, 30).data;
  fixture::expect_same_files(folder.files(), expected);
}

}  // namespace

namespace {

// Names that the merge would read next time, or that stand for a file it
// reads under another name, are no names for the new image.
TEST(WeaveProgram, OutputIsNeitherAnExceptionsListToBeNorAnotherNameOfAFileRead) {
  const struct {
    const char* answer;
    std::string why;
  } cases[] = {
      {"except.txt", "the exceptions list"},    // none there: the next merge would read the image as one
      {"except-link", "the exceptions list"},   // a link to except.txt
      {"except-hard", "the exceptions list"},   // a second hard link to it
      {"dump-hard.fds", "a dump file"},         // a second hard link to a dump file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto folder = fixture::test_folder();
    folder.write("game.fds", fixture::image({with_files({numbered_file(0, 10)})}, false));
    ASSERT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
    const bool with_list = std::string(c.answer) != "except.txt";
    if (with_list) {
      folder.write("except.txt", std::string(""));
      stdfs::create_symlink("except.txt", folder.path() + "/except-link");
      stdfs::create_hard_link(folder.path() + "/except.txt", folder.path() + "/except-hard");
    }
    stdfs::create_hard_link(folder.path() + "/00.dka", folder.path() + "/dump-hard.fds");
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave"), std::string(c.answer) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, (with_list ? "Exceptions list found!\n" : "") + fixture::weave_banner +
                                  "ERROR! The new image cannot be named " + c.answer + ":\n it would replace " + c.why +
                                  ".\n" + fixture::pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
}

}  // namespace

namespace {

// A dump file that is a link to the user's own file elsewhere, and a merge
// answered with that file's name: the image would replace the dump data
// that the merge has just read. The check before the rename refuses it,
// and no file changes.
TEST(WeaveProgram, OutputThatADumpFileLinksToIsRefusedAndLeftAsItWas) {
  const auto folder = fixture::test_folder();
  const fixture::scratch_folder assets(folder.path(), "assets");
  const fixture::scratch_folder work(folder.path(), "work");
  const fixture::disk_file title = numbered_file(1, 65000 - 58 - 17 - 100 - 17);
  work.write("game.fds", fixture::image({with_files({numbered_file(0, 100), title})}, false));
  ASSERT_EQ(work.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  assets.write("title.bin", title.data);
  stdfs::remove(work.path() + "/01.dka");
  stdfs::create_symlink("../assets/title.bin", work.path() + "/01.dka");
  const auto assets_before = assets.files();
  const auto work_before = work.files();
  const auto result = work.run(fixture::program("diskweave"), "../assets/title.bin\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, fixture::weave_banner + "ERROR! The new image cannot be named ../assets/title.bin:\n" +
                                " it would replace a dump file.\n" + fixture::pause_text);
  fixture::expect_same_files(assets.files(), assets_before);
  fixture::expect_same_files(work.files(), work_before);
  EXPECT_TRUE(stdfs::is_symlink(work.path() + "/01.dka"));
}

// An image that a dump file's name of the folder links to, split over an
// earlier split: refused before the first file is written, every file of
// the folder byte for byte as it was.
TEST(CarveProgram, ImageThatADumpFileLinksToIsRefusedBeforeAnyFileChanges) {
  const auto folder = fixture::test_folder();
  const fixture::scratch_folder assets(folder.path(), "assets");
  const fixture::scratch_folder work(folder.path(), "work");
  const auto four = [](std::size_t size) {
    return fixture::image({with_files({numbered_file(0, size), numbered_file(1, size), numbered_file(2, size),
                                       numbered_file(3, size)})},
                          false);
  };
  assets.write("img.fds", four(300));
  work.write("earlier.fds", four(200));
  ASSERT_EQ(work.run(fixture::program("diskcarve"), "earlier.fds\n").status, 0);
  stdfs::remove(work.path() + "/03.dka");
  stdfs::create_symlink("../assets/img.fds", work.path() + "/03.dka");
  const auto assets_before = assets.files();
  const auto work_before = work.files();
  const auto result = work.run(fixture::program("diskcarve"), "../assets/img.fds\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, fixture::carve_banner + "ERROR! ../assets/img.fds cannot be split in this folder:\n" +
                                " the split would replace it with a dump file.\n" + fixture::pause_text);
  fixture::expect_same_files(work.files(), work_before);
  fixture::expect_same_files(assets.files(), assets_before);
}

}  // namespace
