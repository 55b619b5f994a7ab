// diskweave run as a program in a scratch folder, on what diskcarve left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e.h"

namespace {

using fixture::pause_text;
using fixture::side;
using fixture::with_files;
using fixture::numbered_file;

// Expected console texts are joined from these two and a case's own lines in the order printed.
// What the exceptions list brings about stands before the banner, what the merge itself says after
// it, so a message that moves across the banner fails a comparison.
const std::string& banner = fixture::weave_banner;
const std::string& success = fixture::weave_success;

// A folder holding game.fds, split by diskcarve.
fixture::scratch_folder split(const std::vector<side>& sides, bool image_header) {
  // game.fds stays in the folder after the split, and the tests use it as the image that the merge
  // has to give back.
  auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(sides, image_header));
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
  // returns the folder. A split that fails is reported here, and the test still goes on with what
  // is there.
  EXPECT_EQ(folder.run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  return folder;
}

// Changes the count alone, on a copy, and leaves the files as they are, so that the two disagree:
// 0x40 on a side of two files claims 64.
side counted_as(side s, int count) {
  s.file_count = count;
  return s;
}

// The input answers the question for the output's name, and its line end closes the answer. A test
// passes other input to name another output, or to give no name.
fixture::run_result weave(const fixture::scratch_folder& folder, const std::string& input = "new.fds\n") {
  return folder.run(fixture::program("diskweave"), input);
}

TEST(WeaveProgram, SplitAndMergedImagesComeBackByteForByte) {
  // Each shape is one that a split could lose: no image header, sides without files, empty files,
  // hidden files after the counted ones, and counts that do not match the files.
  const struct {
    const char* name;
    std::vector<side> sides;
    bool image_header;
    std::string warnings;  // the loaders' that the shape breaks
  } cases[] = {
      {"sample", fixture::sample_sides(), true, ""},
      {"headerless, three sides", {with_files({numbered_file(0, 10)}), with_files({numbered_file(1, 0), numbered_file(2, 3000, 1)}), side{}}, false,
       "WARNING! MAME takes images of 1, 2 or 4 sides; this one has 3.\n"
       "WARNING! Side c holds no file: ares drops it and every side after it.\n"},
      {"hidden chain and empty files", {with_files({numbered_file(0, 0), numbered_file(1, 5), numbered_file(2, 0), numbered_file(3, 9)}, 3)}, true, ""},
      {"a real disk's count above its files", {fixture::count_above_files_side()}, true, ""},
      {"a count far above its files, then a side", {counted_as(with_files({numbered_file(0, 10), numbered_file(1, 20)}), 0x40), with_files({numbered_file(0, 5)})}, false, ""},
      {"a count of 2 and no file", {counted_as(side{}, 2)}, false,
       "WARNING! Side a holds no file: ares drops it and every side after it.\n"},
      {"hidden files out of turn", {with_files({numbered_file(0, 10), numbered_file(1, 20), numbered_file(9, 30), numbered_file(5, 1)}, 2)}, true, ""},
      {"many files", {with_files([] {
         std::vector<fixture::disk_file> many;
         // The 60 files come to 60 * (16 + 1 + 1000) + 58 = 61078 bytes with their block headers,
         // which fits a side of 65500 bytes. Only with the gaps counted does the side pass
         // FDSKey's 66560, so the warning appears while the merge still succeeds.
         for (int i = 0; i < 60; ++i) many.push_back(numbered_file(static_cast<std::uint8_t>(i), 1000, static_cast<std::uint8_t>(i % 3)));
         return many;
       }())},
       false, "WARNING! Side a takes 79621 bytes with its gaps; FDSKey holds 66560.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = split(c.sides, c.image_header);
    // Taken after the split and before the merge. The whole folder is compared with it later, so a
    // dump file that the merge changed, or a file it left behind, fails the test as well as a
    // wrong image.
    auto before = folder.files();
    const auto result = weave(folder);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + c.warnings + success);
    before["new.fds"] = before.at("game.fds");
    fixture::expect_same_files(folder.files(), before);
  }
}

TEST(WeaveProgram, EditedDumpFileChangesTheNewImage) {
  const auto folder = split({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, true);
  // 35 characters of text and 100 exclamation marks make 135 bytes in place of 20, so the new
  // image must hold the new size and shift what comes after the file.
  folder.write("01.dka", std::string("a longer file than before, by far: ") + std::string(100, '!'));
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 0);
  // File 1 is made empty only for its name and header fields; the edited bytes are set on the next
  // line, before the expected image is built.
  side edited = with_files({numbered_file(0, 10), numbered_file(1, 0)});
  edited.files[1].data = fixture::to_bytes(std::string("a longer file than before, by far: ") + std::string(100, '!'));
  EXPECT_TRUE(folder.files().at("new.fds") == fixture::image({edited}, true));
}

// The user removes one hidden file's dump file to drop that file: the
// merge says so, and the hidden files after it are still written.
TEST(WeaveProgram, RemovedHiddenDumpFileLeavesOutThatFileAlone) {
  // The second argument hides the last two files, 9 and 0x20, behind a count of four. Their
  // numbers differ from their places, so a merge that mixed up the two would show.
  const side split_side = with_files({numbered_file(0, 224, 2), numbered_file(1, 1000), numbered_file(2, 600),
                                      numbered_file(3, 900), numbered_file(9, 55), numbered_file(0x20, 10)},
                                     2);
  const auto folder = split({split_side}, true);
  // A dump file is named by the file's number in two hex digits and the side's letter: the file at
  // index 4 has number 9 and is 09.dka.
  std::filesystem::remove(folder.path() + "/09.dka");
  // Read after the removal, so that the merge is not expected to bring 09.dka back.
  auto expected = folder.files();
  side merged = split_side;
  // Index 4 is file 9. The hidden count has to fall to 1 along with it: left at 2, it would make
  // file 3, a counted one, hidden in the expected image.
  merged.files.erase(merged.files.begin() + 4);
  merged.hidden = 1;
  expected["new.fds"] = fixture::image({merged}, true);
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console,
            banner + "There is no dump file 09.dka: the hidden file 09 of side a is left out.\n" + success);
  fixture::expect_same_files(folder.files(), expected);
}

TEST(WeaveProgram, ReplacesALongerExistingOutputWhole) {
  const auto folder = split({with_files({numbered_file(0, 10)})}, false);
  // Longer than the 65500 bytes of a headerless image of one side, so that an output written over
  // the old bytes without cutting them off would keep a tail of x.
  folder.write("new.fds", bytes(200000, 'x'));
  EXPECT_EQ(weave(folder).status, 0);
  EXPECT_TRUE(folder.files().at("new.fds") == folder.files().at("game.fds"));
}

// A last part of 255 bytes, the most a file system takes: the new file
// that the image goes to first has a shorter name, beside it.
TEST(WeaveProgram, OutputWhoseNameIsAsLongAsAFileSystemTakesIsWritten) {
  // 251 characters and the four of .fds make 255. A suffix added to this name, as in
  // new.fds.diskweave-part-7-1, would pass the limit and the new file could not be created.
  const std::string name = std::string(251, 'n') + ".fds";
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older image" : "with none");
    const auto folder = split({with_files({numbered_file(0, 10)})}, false);
    if (older) folder.write(name, bytes(300, 'x'));
    auto expected = folder.files();
    expected[name] = expected.at("game.fds");
    const auto result = weave(folder, name + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + success);
    fixture::expect_same_files(folder.files(), expected);
  }
}

// Beside the output, entries named as its new files: the rest of a run
// that ended before its rename is removed by the next merge of that
// output; a file of an older or nearby form and a folder of the form are
// left as they are, and the merge goes on.
TEST(WeaveProgram, OnlyTheRestOfAnEndedRunIsRemovedBesideTheOutput) {
  const auto folder = split({with_files({numbered_file(0, 10)})}, false);
  folder.write("new.fds", fixture::to_bytes("the older image"));
  // The form is two numbers after the part suffix. The next two names break it, one with no
  // numbers and one with a letter in the second place, and must survive.
  folder.write("new.fds.diskweave-part-7-1", fixture::to_bytes("the rest of a run that ended"));
  folder.write("new.fds.diskweave-part", fixture::to_bytes("a file of the user's"));
  folder.write("new.fds.diskweave-part-7-x", fixture::to_bytes("another of the user's"));
  // The name fits the form in full, so only its being a folder keeps it from removal.
  std::filesystem::create_directory(folder.path() + "/new.fds.diskweave-part-7-2");
  auto expected = folder.files();
  expected.erase("new.fds.diskweave-part-7-1");
  expected["new.fds"] = expected.at("game.fds");
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, banner + success);
  fixture::expect_same_files(folder.files(), expected);
  // Checked by itself, since the comparison above is one of files and their bytes.
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/new.fds.diskweave-part-7-2"));
}

// Three merges of one output at once, from three folders that hold splits
// of three images, round after round: each run holds its new file until it
// stands under the output's name, so that no other run removes it as a
// leftover, and no run's look at the output keeps another from renaming
// over it. Every run ends with status 0, the output is one of the images
// whole, and no new file is left beside it.
TEST(WeaveProgram, ThreeMergesOfOneOutputAtOnceEachPutTheirImageInPlace) {
  // The shared folder and the three merge folders lie side by side in this one, which is why
  // ../shared/out.fds leads to the same output from each of them. Declared first, it is destroyed
  // last, after the folders inside it.
  const auto top = fixture::test_folder();
  const fixture::scratch_folder shared(top.path(), "shared");
  std::vector<fixture::scratch_folder> folders;
  std::vector<bytes> images;
  for (int i = 0; i < 3; ++i) {
    folders.emplace_back(top.path(), "merge" + std::to_string(i));
    // No two images are alike: the first file has 20000, 29000 or 38000 bytes, and the second
    // image alone has a header, which changes its length too. An output mixed from two runs
    // therefore matches none of them.
    images.push_back(fixture::image({with_files({numbered_file(0, 20000 + 9000 * i), numbered_file(1, 300)})}, i == 1));
    folders.back().write("game.fds", images.back());
    ASSERT_EQ(folders.back().run(fixture::program("diskcarve"), "game.fds\n").status, 0);
  }
  // The output is not removed between rounds: the first round may find none, and the later ones
  // replace the image of the round before.
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Sized before the threads start, so that each writes an element of its own without a lock and
    // the vector never moves them.
    std::vector<fixture::run_result> results(folders.size());
    std::vector<std::thread> merges;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      // The index is captured by value, because the loop changes it while the threads run. The
      // checks wait until after the joins, on the test's own thread.
      merges.emplace_back([&, i] { results[i] = weave(folders[i], "../shared/out.fds\n"); });
    }
    for (auto& merge : merges) merge.join();
    for (const auto& result : results) {
      EXPECT_EQ(result.status, 0) << result.console;
      EXPECT_TRUE(result.console.ends_with(success)) << result.console;
    }
    const auto files = shared.files();
    for (const auto& [name, data] : files) EXPECT_EQ(name, "out.fds") << "left beside the image";
    // ASSERT, since at() on the next line would throw if the output were missing.
    ASSERT_TRUE(files.count("out.fds"));
    EXPECT_NE(std::find(images.begin(), images.end(), files.at("out.fds")), images.end()) << "no image whole";
  }
}

TEST(WeaveProgram, MissingListLeavesAnExistingOutputUntouched) {
  const auto folder = fixture::test_folder();
  folder.write("new.fds", std::string("my image"));
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening filelist.txt.\n Correct spelling?\n" + pause_text);
  fixture::expect_same_files(folder.files(), {{"new.fds", fixture::to_bytes("my image")}});
}

TEST(WeaveProgram, OutputThatCannotBeCreatedStopsTheRun) {
  const auto folder = split({with_files({numbered_file(0, 10)})}, false);
  // A folder of the output's name makes it impossible to open that name for writing as a file.
  std::filesystem::create_directory(folder.path() + "/out");
  const auto before = folder.files();
  const auto result = weave(folder, "out\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening out.\n Spelling? Write-protected?\n" + pause_text);
  fixture::expect_same_files(folder.files(), before);
}

TEST(WeaveProgram, OutputOnTheFullDeviceCannotBeOpened) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto folder = split({with_files({numbered_file(0, 10)})}, false);
  // Linux lets /dev/full be opened and fails the writes to it with no space left. The test expects
  // the message of an output that cannot be opened, and not a success with the image lost.
  std::filesystem::create_symlink("/dev/full", folder.path() + "/new.fds");
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening new.fds.\n Spelling? Write-protected?\n" + pause_text);
}

TEST(WeaveProgram, WritesQuorlTmpWhenInputEnds) {
  // Input that ends at once and input of nothing but blanks both give no name. The line end in the
  // second is skipped like the other blanks and is not taken as an empty answer.
  for (const char* input : {"", " \n\t"}) {
    const auto folder = split({with_files({numbered_file(0, 10)})}, false);
    const auto result = weave(folder, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + "The image is written to quorl.tmp.\n" + success);
    EXPECT_TRUE(folder.files().at("quorl.tmp") == folder.files().at("game.fds"));
  }
}

TEST(WeaveProgram, ExceptionsListPutsAFileOfAnotherImageOnTheNewDisk) {
  side target = with_files({numbered_file(0, 10), numbered_file(1, 20)});
  // Side a is empty, so the entry for 01.dkb has to find its file on the second side.
  const auto folder = split({side{}, target}, true);
  side source = with_files({numbered_file(5, 30), numbered_file(6, 40)});
  // The source file is found by this name, padded to eight characters. It has number 6 where the
  // target has 1, which shows that the number plays no part.
  source.files[1].name = "PATCHED ";
  folder.write("patch.fds", fixture::image({source, source}, false));
  // The dump-file field is 12 columns, then comes one blank and the eight columns of the name:
  // 01.dkb takes six columns, so seven blanks follow it.
  folder.write("except.txt", std::string("patch.fds\r\n01.dkb       PATCHED \r\n"));
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 0);
  // The file grows from 20 to 40 bytes, and 40 bytes from 6003 end at 6003 + 27 = 602a in hex.
  // Side b then uses 58 bytes for its disk blocks, 2 * 17 for the files' headers and 10 + 40 for
  // data, 142 in all, which leaves 65358 of 65500.
  EXPECT_EQ(result.console, "Exceptions list found!\n[01.dkb]\nSide:b\n" + banner +
                                "Side b, 01.dkb: 40 bytes, 20 more than at the split; loaded at 6003-602a.\n"
                                "Side b: 65358 bytes free.\n"
                                "WARNING! Side a holds no file: ares drops it and every side after it.\n" +
                                success);
  const auto files = folder.files();
  EXPECT_EQ(files.at("01.dkb"), source.files[1].data);
  // Only the data comes from the other image; the file keeps the target's number and name.
  target.files[1].data = source.files[1].data;
  EXPECT_TRUE(files.at("new.fds") == fixture::image({side{}, target}, true));
}

TEST(WeaveProgram, FolderWhereAFileIsReadIsAFileThatCannotBeOpened) {
  const auto mkdir = [](const fixture::scratch_folder& f, const std::string& name) {
    // A file of that name has to go first, as no folder can be created over it. Where there is
    // none, as for patch.fds, remove does nothing.
    std::filesystem::remove(f.path() + "/" + name);
    std::filesystem::create_directory(f.path() + "/" + name);
  };
  const side counted = with_files({numbered_file(0, 10)});
  const side with_hidden = with_files({numbered_file(0, 10), numbered_file(1, 20)}, 1);
  // What the merge cannot do without stops it with status 1: the list, a counted dump file, an
  // entry's source image. A hidden file's dump file and the exceptions list may be missing, and
  // the run goes on with status 0.
  const struct {
    const char* name;
    side split_side;
    std::string folder_name;
    std::string except;
    int status;
    std::string console;
    bool output_is_image;  // the new image is the split one without its hidden file
  } cases[] = {
      {"the list", counted, "filelist.txt", "", 1, banner + "Error opening filelist.txt.\n Correct spelling?\n" + pause_text,
       false},
      {"a counted dump file", counted, "00.dka", "", 1, banner + "ERROR! Cannot open file 00.dka!.\n" + pause_text, false},
      {"a hidden file's dump file", with_hidden, "01.dka", "", 0,
       banner + "There is no dump file 01.dka: the hidden file 01 of side a is left out.\n" + success, true},
      {"the exceptions list", counted, "except.txt", "", 0, banner + success, true},
      {"an entry's source image", counted, "patch.fds", "patch.fds\r\n00.dka       FILE0   \r\n", 1,
       "Exceptions list found!\n[00.dka]\nSide:a\nError opening patch.fds.\n Correct spelling?\n" + pause_text, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = split({c.split_side}, false);
    if (!c.except.empty()) folder.write("except.txt", c.except);
    mkdir(folder, c.folder_name);
    auto before = folder.files();
    const auto result = weave(folder);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    // The counted side serves both cases: it is the split side itself for the exceptions list, and
    // for the hidden file it is what remains once file 1 is left out.
    if (c.output_is_image) before["new.fds"] = fixture::image({counted}, false);
    fixture::expect_same_files(folder.files(), before);
  }
}

TEST(WeaveProgram, OutputNeverReplacesAFileThatTheMergeReads) {
  namespace stdfs = std::filesystem;
  // These are the words with which the refusal names the file at risk, so each case also checks
  // that the right reason is given.
  const std::string list = "the file list", exceptions = "the exceptions list", dump = "a dump file",
                    rest = "a rest file";
  struct refused {
    std::string answer;  // with $ for the folder's full path
    std::string why;
  };
  // An answer is judged by the file it leads to and not by its spelling. 0B.dkb is the exception:
  // the split image has one side and file 0 only, so nothing of that name exists and its form
  // alone gets it refused.
  std::vector<refused> cases = {
      {"filelist.txt", list},
      {"except.txt", exceptions},
      {"./filelist.txt", list},
      {"./except.txt", exceptions},
      {"sub/../filelist.txt", list},
      {"here/filelist.txt", list},  // the folder through a symbolic link
      {"list-link", list},          // a symbolic link to the list
      {"list-hard-link", list},     // a hard link to it
      {"00.dka", dump},             // a dump file that is there
      {"0B.dkb", dump},             // and one that is not
      {"dump-link.fds", dump},      // a link to a dump file
      {"rest-link.fds", rest},      // a link to the rest file
  };
  // Short 8.3 names are known by their identity on Windows; wine gives the
  // files of its folders none, so they are not tried here.
  if (fixture::windows_programs()) {
    // Windows ignores case, drops dots at the end of a name and takes backslashes, so each of
    // these opens filelist.txt.
    for (const std::string name : {"$\\filelist.txt", ".\\filelist.txt", "filelist.txt.", "FILELIST.TXT", "FileList.Txt...",
                                   "sub\\..\\FILELIST.TXT"}) {
      cases.push_back({name, list});
    }
    cases.push_back({"Except.Txt", exceptions});
    cases.push_back({".\\except.txt.", exceptions});
    cases.push_back({"0a.DKB", dump});
    cases.push_back({".\\00.DKA", dump});
  } else {
    cases.push_back({"$/filelist.txt", list});
    cases.push_back({"$/except.txt", exceptions});
    cases.push_back({"$/sub/../00.dka", dump});
  }
  // Data after the file: its split leaves a rest file, which the merge reads.
  side with_rest = with_files({numbered_file(0, 10)});
  with_rest.rest = {0x12, 0x50, 0x52};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto folder = split({with_rest}, false);
    folder.write("except.txt", std::string(""));
    stdfs::create_directory(folder.path() + "/sub");
    stdfs::create_directory_symlink(".", folder.path() + "/here");
    stdfs::create_symlink("filelist.txt", folder.path() + "/list-link");
    stdfs::create_hard_link(folder.path() + "/filelist.txt", folder.path() + "/list-hard-link");
    stdfs::create_symlink("00.dka", folder.path() + "/dump-link.fds");
    stdfs::create_symlink("REST.dka", folder.path() + "/rest-link.fds");
    std::string answer = c.answer;
    // Replaced before the run, because the message quotes the answer as it was typed, full path
    // included.
    if (answer.starts_with("$")) answer.replace(0, 1, fixture::windows_programs() ? fixture::windows_path(folder.path()) : folder.path());
    // Read once the links are in place, so that a link replaced by an image would show as a
    // change.
    const auto before = folder.files();
    const auto result = weave(folder, answer + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, "Exceptions list found!\n" + banner + "ERROR! The new image cannot be named " + answer +
                                  ":\n it would replace " + c.why + ".\n" + pause_text);
    fixture::expect_same_files(folder.files(), before);
  }
}

TEST(WeaveProgram, OutputNamedLikeAListElsewhereIsWritten) {
  std::vector<std::string> answers = {"sub/filelist.txt", "sub/00.dka"};
  // Only where names differ by case is this a file of its own; on Windows the same answer is
  // refused as the list.
  if (!fixture::windows_programs()) answers.push_back("FILELIST.TXT");  // another file where case counts
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer);
    const auto folder = split({with_files({numbered_file(0, 10)})}, false);
    std::filesystem::create_directory(folder.path() + "/sub");
    auto expected = folder.files();
    const auto result = weave(folder, answer + "\n");
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_EQ(result.console, banner + success);
    expected[answer] = expected.at("game.fds");
    auto files = folder.files();
    // An output in the subfolder is not among the files read from the folder itself, so it is read
    // here and added under the name that was typed.
    if (answer.starts_with("sub/")) {
      std::ifstream in(folder.path() + "/" + answer, std::ios::binary);
      files[answer] = bytes(std::istreambuf_iterator<char>(in), {});
    }
    fixture::expect_same_files(files, expected);
  }
}

TEST(WeaveProgram, ExceptionsListNeverWritesEitherList) {
  struct refused {
    std::string field;  // the dump-file field's name
  };
  std::vector<refused> cases = {{"filelist.txt"}, {"except.txt"}};
  if (fixture::windows_programs()) {
    cases.push_back({"FILELIST.TXT"});
    cases.push_back({"Except.TXT"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const auto folder = split({with_files({numbered_file(0, 10)})}, false);
    std::vector<side> nine(9, with_files({numbered_file(1, 10)}));
    folder.write("patch.fds", fixture::image(nine, false));
    std::string field = c.field;
    // Pads the field to its 12 columns: filelist.txt fills them exactly and except.txt gets two
    // blanks. Without this the entry would be refused for its width, before its name counted.
    field.resize(12, ' ');
    // An entry that would be carried out first, then the one refused: no
    // list's name is a dump file's, so neither entry writes a file.
    const std::string except = "patch.fds\r\n01.dka       FILE1   \r\npatch.fds\r\n" + field + " FILE1   \r\n";
    folder.write("except.txt", except);
    // The split leaves no 01.dka, so had the first entry been carried out, its file would stand
    // out as a new one.
    const auto expected = folder.files();
    const auto result = weave(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, "Exceptions list found!\nERROR! The dump field of the entry for patch.fds names no dump file: " +
                                  c.field + ".\n Dump files are named like 0A.dkb.\n" + pause_text);
    fixture::expect_same_files(folder.files(), expected);
  }
}

TEST(WeaveProgram, MisshapenExceptionsListSaysWhatIsWrongAndWritesNothing) {
  const std::string good = "patch.fds\r\n01.dka       PATCHED \r\n";
  // Each misshapen entry breaks one rule. With six blanks in place of seven, the name begins in
  // column 13, where the blank between the fields belongs.
  const struct {
    const char* name;
    std::string except;
    std::string message;
  } cases[] = {
      {"LF line ends", "patch.fds\n01.dka       PATCHED \n", "ERROR! The lines of except.txt do not end in CR LF.\n"},
      {"one blank short", "patch.fds\r\n01.dka      PATCHED \r\n",
       "ERROR! The dump field of the entry for patch.fds is not 12 columns wide.\n"},
      {"a tab for the blanks", "patch.fds\r\n01.dka\tPATCHED \r\n",
       "ERROR! The entry for patch.fds holds a tab; its columns are blanks.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = split({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, false);
    side source = with_files({numbered_file(5, 30), numbered_file(6, 40)});
    source.files[1].name = "PATCHED ";
    folder.write("patch.fds", fixture::image({source}, false));
    // A good entry is carried out before the misshapen one stops the run.
    folder.write("except.txt", "\xEF\xBB\xBF" + good + c.except);
    auto expected = folder.files();
    const auto result = weave(folder);
    EXPECT_EQ(result.status, 1);
    // No banner here: the exceptions list is worked through before the merge begins, and the run
    // stops there.
    EXPECT_EQ(result.console, "Exceptions list found!\n[01.dka]\nSide:a\n" + c.message + pause_text);
    expected["01.dka"] = source.files[1].data;
    fixture::expect_same_files(folder.files(), expected);
  }
}

TEST(WeaveProgram, ListWhoseLineEndsWereChangedIsRefusedBeforeTheOutput) {
  const auto folder = split({with_files({numbered_file(0, 10), numbered_file(1, 20)})}, true);
  const bytes crlf = folder.files().at("filelist.txt");
  bytes lf;
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    // Drops a CR only where an LF follows it, so a CR on its own would stay. The size is tested
    // first, so that a CR as the last byte does not lead to a read past the end.
    if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) lf.push_back(crlf[i]);
  }
  folder.write("filelist.txt", lf);
  const auto before = folder.files();
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner +
                                "ERROR! The lines of filelist.txt do not end in CR LF.\n"
                                " An editor may have changed them; the merger reads the list by position.\n" +
                                pause_text);
  fixture::expect_same_files(folder.files(), before);
}

// The Linux programs' devices and FIFOs: the suite is not run against the
// Windows programs.
TEST(LinuxProgram, DevNullIsWrittenAndAFifoListIsAListThatCannotBeOpened) {
  {
    const auto folder = split({with_files({numbered_file(0, 10)})}, false);
    const auto before = folder.files();
    const auto result = weave(folder, "/dev/null\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, banner + success);
    fixture::expect_same_files(folder.files(), before);
  }
  const auto folder = fixture::test_folder();
  ASSERT_EQ(mkfifo((folder.path() + "/filelist.txt").c_str(), 0644), 0);
  // Opening a FIFO to read waits for a writer, and none comes. Should the program wait, timeout
  // ends it after 10 seconds with status 124, and the test fails instead of hanging.
  const auto result = folder.run("timeout 10 " + fixture::program("diskweave"), "new.fds\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, banner + "Error opening filelist.txt.\n Correct spelling?\n" + pause_text);
  EXPECT_TRUE(folder.files().empty());
}

TEST(WeaveProgram, TakenFilesStayWrittenWhenTheMergeStops) {
  const auto folder = fixture::test_folder();
  side source = with_files({numbered_file(5, 30)});
  folder.write("patch.fds", fixture::image({source}, true));
  // The last entry ends without CR LF, at the end of the file, and is still taken. The name FILE5
  // is that of the source's only file.
  folder.write("except.txt", std::string("patch.fds\r\n00.dka       FILE5   "));
  const auto result = weave(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, "Exceptions list found!\n[00.dka]\nSide:a\n" + banner +
                                "Error opening filelist.txt.\n Correct spelling?\n" + pause_text);
  // The entry is carried out before the list is opened, so its dump file is there although the run
  // ends with status 1.
  EXPECT_EQ(folder.files().at("00.dka"), source.files[0].data);
}

}  // namespace
