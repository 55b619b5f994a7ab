// The check of both programs run as programs: the findings' lines or the
// JSON document on the console, the status, and the folder left byte for
// byte as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "shared/crc32.h"
#include "shared/disk_model.h"
#include "tests/e2e.h"

namespace {

using fixture::numbered_file;
using fixture::pattern;
using json = nlohmann::json;

// Program and arguments go in as one string, so a case can name several images, split at the
// spaces.
fixture::run_result check_run(const fixture::scratch_folder& folder, const std::string& program,
                              const std::string& arguments) {
  return folder.run(fixture::program(program) + " " + arguments, "");
}

// Three sides behind a header that counts two: the loaders that trust the
// header take two, the others three, and MAME none.
bytes three_sides_counted_as_two() {
  // The third side is a copy of side b, renumbered as side 0 of disk 1. The header is built for
  // three sides first, and its count at offset 4 is then set back to 2, so that the sides' bytes
  // stay whole and the count alone disagrees.
  std::vector<fixture::side> sides = fixture::sample_sides();
  sides.push_back(sides[1]);
  sides[2].side_number = 0;
  sides[2].disk_number = 1;
  bytes image = fixture::image(sides, true);
  image[4] = 2;
  return image;
}

// Images that are in order, miscounted and cut short lie in one folder, and each case is a run
// over some of them. The status goes by the worst finding: notes alone give 0, warnings 3, an
// error 1.
TEST(CarveProgram, CheckTellsEachFindingAndWritesNothing) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(fixture::sample_sides(), true));
  folder.write("three.fds", three_sides_counted_as_two());
  fixture::side cut_side = fixture::with_files({numbered_file(0, 100), numbered_file(1, 300)});
  // The letter in the findings goes by the side's place in the image, so this side numbered 1 is
  // still told as side a.
  cut_side.side_number = 1;
  bytes cut = fixture::image({cut_side}, false);
  // The disk information and file count blocks take 58 bytes, and the first file 117: a header of
  // 16, a block code and 100 bytes of data. Of the last 100 bytes 17 are the second file's header
  // and block code, which leaves 83 of its 300 data bytes: 217 are gone, and the image ends at
  // 275, hex 113.
  cut.resize(58 + 117 + 100);
  folder.write("cut.fds", cut);
  // Taken after the last write and before the first run, since each case is held against this one
  // state.
  const auto before = folder.files();
  const std::string sample_lines =
      "game.fds: side a: note: the side holds 1 file after the 4 it counts [hidden-files]\n"
      "game.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 00.dka, 01.dka; 00.dka loads the "
      "licence data at 2800-28df [boot-files]\n"
      "game.fds: 2 sides, 8 files; 2 notes.\n";
  // The copied side adds its 3 files to the sample's 8, which makes 11. The two warnings on the
  // whole image carry no side and come before the notes on side a.
  const std::string three_lines =
      "three.fds: warning: the header counts 2 sides and the image holds 3: FCEUX, Nestopia, Mesen and puNES load 2 "
      "[header-side-count]\n"
      "three.fds: warning: MAME takes images of 1, 2 or 4 sides; this one has 3 [mame-side-count]\n"
      "three.fds: side a: note: the side holds 1 file after the 4 it counts [hidden-files]\n"
      "three.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 00.dka, 01.dka; 00.dka loads the "
      "licence data at 2800-28df [boot-files]\n"
      "three.fds: 3 sides, 11 files; 2 warnings, 2 notes.\n";
  const struct {
    std::string arguments;
    int status;
    std::string console;
  } cases[] = {
      {"--check game.fds", 0, sample_lines},
      {"--check three.fds", 3, three_lines},
      {"--check cut.fds", 3,
       "cut.fds: warning: the image's 275 bytes are no whole number of 65500-byte sides: MAME, FDSKey and Nestopia "
       "refuse it [not-whole-sides]\n"
       "cut.fds: side a, file 2 (01.dka): warning: the image ends at 113, inside this block: 217 of its bytes read "
       "as ff [cut-short]\n"
       "cut.fds: 1 side, 2 files; 2 warnings.\n"},
      // Of several images the worst status: an error where one cannot be read.
      {"--check game.fds three.fds", 3, sample_lines + three_lines},
      {"--check game.fds missing.fds three.fds", 1,
       sample_lines + "missing.fds: error: the image cannot be opened or read [cannot-open]\nmissing.fds: 1 error.\n" +
           three_lines},
  };
  // The folder is compared after each run, not once at the end, so that the trace names the case
  // that changed it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = check_run(folder, "diskcarve", c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    fixture::expect_same_files(folder.files(), before);
  }
}

// Each file of the document against the model of the image, as decode()
// reads it.
void expect_document_of(const json& document, const disk::image& model) {
  // The counts are asserted before the loops because indexing a const json array past its end is
  // undefined. A failed ASSERT leaves this function but not the test that called it.
  ASSERT_EQ(document["sides"].size(), model.sides.size());
  for (std::size_t s = 0; s < model.sides.size(); ++s) {
    const disk::side& side = model.sides[s];
    const json& held = document["sides"][s];
    // The letter follows from the index, 0 giving a, and not from the side number in the disk
    // information, which is checked apart below.
    EXPECT_EQ(held["letter"], std::string(1, static_cast<char>('a' + s)));
    EXPECT_EQ(held["file_count"], side.file_count());
    EXPECT_EQ(held["disk_info"]["side_number"], side.byte(disk::side_number));
    EXPECT_EQ(held["disk_info"]["boot_file"], side.byte(disk::boot_file));
    ASSERT_EQ(held["files"].size(), side.files.size());
    for (std::size_t f = 0; f < side.files.size(); ++f) {
      const disk::disk_file& file = side.files[f];
      const json& entry = held["files"][f];
      EXPECT_EQ(entry["side"], held["letter"]);
      // Positions count from 1, unlike the model's index, and are no file numbers: those come from
      // the file's header and may have gaps or repeat.
      EXPECT_EQ(entry["position"], f + 1);
      EXPECT_EQ(entry["number"], file.number());
      EXPECT_EQ(entry["id"], file.id());
      // The name is compared as an array of numbers, since its eight bytes need not be UTF-8 and a
      // JSON string could not hold them unchanged.
      EXPECT_EQ(entry["name"]["bytes"].get<bytes>(), bytes(file.name().begin(), file.name().end()));
      EXPECT_EQ(entry["type"], file.type());
      EXPECT_EQ(entry["load_address"], file.load_address());
      EXPECT_EQ(entry["size"], file.data.size());
      EXPECT_EQ(entry["hidden"], file.hidden);
      EXPECT_EQ(entry["counted"], !file.hidden);
      // Eight hex digits and the closing null. The form keeps leading zeros, so a sum of 1234
      // (hex) is expected as 00001234.
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", crc::crc32(file.data));
      EXPECT_EQ(entry["crc32"], crc);
    }
    // A side with nothing after its files has a null rest, not one of size 0; otherwise the rest
    // begins where the files end.
    if (side.rest.empty()) {
      EXPECT_TRUE(held["rest"].is_null());
    } else {
      EXPECT_EQ(held["rest"]["size"], side.rest.size());
      EXPECT_EQ(held["rest"]["at"], side.files_end);
    }
  }
}

// The first run checks one image's document field by field. The second puts the same image after
// another one and expects an equal document, so a document may not depend on the images beside it.
TEST(CarveProgram, CheckJsonCataloguesTheImageAsTheModelHoldsIt) {
  const auto folder = fixture::test_folder();
  std::vector<fixture::side> sides = fixture::sample_sides();
  // A name whose bytes are no UTF-8, and a rest after side b's files.
  sides[0].files[1].name = std::string("\xb0\xff" "AIN\x80  ", 8);
  sides[1].rest = pattern(77, 3);
  const bytes image = fixture::image(sides, true);
  folder.write("game.fds", image);
  folder.write("three.fds", three_sides_counted_as_two());
  const auto before = folder.files();

  const auto result = check_run(folder, "diskcarve", "--check --json game.fds");
  EXPECT_EQ(result.status, 0);
  // With false as the last argument a parse error gives a discarded value instead of an exception,
  // so that the assertion below can show what the program printed.
  const json document = json::parse(result.console, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.console;
  EXPECT_EQ(document["image"], "game.fds");
  EXPECT_EQ(document["form"], "fds with header");
  EXPECT_EQ(document["size"], image.size());
  EXPECT_EQ(document["header"]["side_count"], 2);
  expect_document_of(document, disk::decode(image, true));
  // The characters become numbers in the array, 'A' being 65, so this matches the bytes exactly as
  // the side holds them.
  EXPECT_EQ(document["sides"][0]["files"][1]["name"]["bytes"], json({0xb0, 0xff, 'A', 'I', 'N', 0x80, ' ', ' '}));
  // In the text each of the three bytes that are no UTF-8 turns into one U+FFFD (ef bf bd), while
  // the letters and the padding stay.
  EXPECT_EQ(document["sides"][0]["files"][1]["name"]["text"], "\xef\xbf\xbd\xef\xbf\xbd" "AIN\xef\xbf\xbd  ");
  EXPECT_EQ(document["status"], 0);
  std::vector<std::string> codes;
  for (const json& f : document["findings"]) codes.push_back(f["code"]);
  // Findings come side by side in the image's order: the first two belong to side a, the rest to
  // side b. The index 2 below relies on that.
  EXPECT_EQ(codes, (std::vector<std::string>{"hidden-files", "boot-files", "rest-after-files"}));
  EXPECT_EQ(document["findings"][2]["side"], "b");
  EXPECT_EQ(document["findings"][2]["severity"], "note");

  // Several images: an array, one document an image, in their order.
  const auto both = check_run(folder, "diskcarve", "--check --json three.fds game.fds");
  // The run ends with the worst status of its images, 3 from three.fds, while each document keeps
  // its own: the one for game.fds still says 0.
  EXPECT_EQ(both.status, 3);
  const json documents = json::parse(both.console, nullptr, false);
  ASSERT_TRUE(documents.is_array()) << both.console;
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["image"], "three.fds");
  EXPECT_EQ(documents[0]["status"], 3);
  EXPECT_EQ(documents[0]["findings"][0]["code"], "header-side-count");
  EXPECT_EQ(documents[0]["findings"][0]["severity"], "warning");
  // A finding about the whole image, as the header's count is, has a null side.
  EXPECT_TRUE(documents[0]["findings"][0]["side"].is_null());
  EXPECT_EQ(documents[1], document);
  fixture::expect_same_files(folder.files(), before);
}

// A folder holding game.fds, split by diskcarve.
fixture::scratch_folder split(const std::vector<fixture::side>& sides, bool image_header) {
  // The split leaves game.fds in place beside filelist.txt and the dump files, so a later merge
  // can name it as its original.
  auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(sides, image_header));
  EXPECT_EQ(folder.run(fixture::program("diskcarve") + " --no-pause game.fds", "").status, 0);
  return folder;
}

const std::string nothing_written = "Checked: nothing was written.\n";

// Each case has a freshly split folder, as the cases change or remove files in it. Side a holds
// one file, number 3, and side b files 0 and 1, so 00.dkb and 01.dkb belong to the target side.
TEST(WeaveProgram, CheckRunsTheMergeToItsEndAndWritesNothing) {
  const fixture::side target = fixture::with_files({numbered_file(0, 10), numbered_file(1, 20)});
  const fixture::side first = fixture::with_files({numbered_file(3, 5)});
  // The file that except.txt takes runs past the disk system's RAM.
  fixture::side source = fixture::with_files({numbered_file(5, 30), numbered_file(6, 0x8000)});
  // Eight characters with the padding, as the entry in except.txt writes it: the dump name filled
  // to 12 characters, a space, then the name. The file's 32768 bytes are 32748 more than the 20
  // split off, and loaded from 6003 they reach e002.
  source.files[1].name = "PATCHED ";
  const struct {
    const char* name;
    std::string except;  // written to except.txt, with patch.fds beside it
    std::string removed;  // a dump file taken away after the split
    std::string arguments;
    int status;
    std::string console;
  } cases[] = {
      {"a merge that would succeed", "", "", "--check new.fds", 0,
       fixture::weave_banner + "new.fds\nProgram files merged successfully.\n" + nothing_written},
      // The pre-pass's dump file is read back as it would be written.
      {"a merge that would warn", "patch.fds\r\n01.dkb       PATCHED \r\n", "", "--check new.fds", 3,
       "Exceptions list found!\n[01.dkb]\nSide:b\n" + fixture::weave_banner +
           "new.fds\nSide b, 01.dkb: 32768 bytes, 32748 more than at the split; loaded at 6003-e002.\n"
           "WARNING! 01.dkb now ends at e002, past dfff, the end of the memory it loads into.\n"
           "Program files merged successfully.\n" + nothing_written},
      {"a merge that would stop", "", "00.dkb", "--check new.fds", 1,
       fixture::weave_banner + "new.fds\nERROR! Cannot open file 00.dkb!.\n" + nothing_written},
      // No name asked: the merge's own name for an image of none.
      {"no output named", "", "", "--check", 0,
       fixture::weave_banner + "The image would be written to quorl.tmp.\nProgram files merged successfully.\n" +
           nothing_written},
      // An output that cannot be written is told, though none is made.
      {"a read-only older image", "", "", "--check old.fds", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Under wine a file without write permission is no read-only file.
    if (c.arguments == "--check old.fds" && fixture::windows_programs()) continue;
    const auto folder = split({first, target}, true);
    if (!c.except.empty()) {
      folder.write("patch.fds", fixture::image({source, source}, false));
      folder.write("except.txt", c.except);
    }
    if (!c.removed.empty()) std::filesystem::remove(folder.path() + "/" + c.removed);
    // The output is there already with other contents, so a check that replaced it would show as a
    // changed file and not just as a new one.
    folder.write("new.fds", std::string("an older image"));
    folder.write("old.fds", std::string("a read-only image"));
    std::filesystem::permissions(folder.path() + "/old.fds", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::group_read |
                                                                 std::filesystem::perms::others_read);
    // The removal, the writes and the change of permissions all come before this, or they would
    // count as the program's doing.
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave") + " " + c.arguments, "");
    EXPECT_EQ(result.status, c.status);
    // An empty console in the table means that just the end is compared: the line's closing words
    // and the note that nothing was written.
    if (!c.console.empty()) {
      EXPECT_EQ(result.console, c.console);
    } else {
      EXPECT_TRUE(result.console.ends_with(" Spelling? Write-protected?\n" + nothing_written)) << result.console;
    }
    fixture::expect_same_files(folder.files(), before);
  }
}

// A merge against its original warns from the original's sizes: the
// check's status says so, and neither the image nor its patch is written.
TEST(WeaveProgram, CheckAgainstTheOriginalEndsWithTheStatusOfItsWarnings) {
  const fixture::side target = fixture::with_files({numbered_file(0, 10), numbered_file(1, 20)});
  auto folder = split({fixture::with_files({numbered_file(3, 5)}), target}, true);
  // Written after the split, so game.fds still holds the 20 bytes that the new size is measured
  // against: 32768 less 20 is 32748. The text then names game.fds where a merge without --from
  // says "at the split".
  folder.write("01.dkb", pattern(0x8000, 9));
  const auto before = folder.files();
  const auto result = folder.run(fixture::program("diskweave") + " --check --from game.fds new.fds", "");
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.console.find("Side b, 01.dkb: 32768 bytes, 32748 more than in game.fds; loaded at 6003-e002.\n"
                                "WARNING! 01.dkb now ends at e002, past dfff, the end of the memory it loads into.\n"),
            std::string::npos)
      << result.console;
  EXPECT_TRUE(result.console.ends_with("Program files merged successfully.\n" + nothing_written)) << result.console;
  fixture::expect_same_files(folder.files(), before);
}

// The check runs first and the real merge after it in the same folder, so that the document can be
// held against the image actually written. The folder comparison has to come before that merge.
TEST(WeaveProgram, CheckJsonHoldsTheImageTheMergeWouldWrite) {
  fixture::side a = fixture::with_files({numbered_file(0, 10), numbered_file(1, 20), numbered_file(2, 30)}, 1);
  a.rest = pattern(50, 2);
  // c3 opens a two-byte UTF-8 sequence and 28 cannot continue one, so this name is no UTF-8
  // either.
  a.files[0].name = std::string("\xc3\x28NAME  ", 8);
  fixture::side b = fixture::with_files({});
  b.side_number = 1;
  const auto folder = split({a, b}, true);
  // 33 bytes in place of 20 are 13 more, and from 6003 they end at 6023. That growth is told
  // without a warning; the status 3 comes with the empty side b.
  folder.write("01.dka", pattern(33, 3));
  const auto before = folder.files();

  const auto result = folder.run(fixture::program("diskweave") + " --check --json new.fds", "");
  EXPECT_EQ(result.status, 3);
  fixture::expect_same_files(folder.files(), before);
  const json document = json::parse(result.console, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.console;
  EXPECT_EQ(document["status"], 3);
  EXPECT_TRUE(document["stop"].is_null());
  // One string for each console line, without its line end. The closing line that nothing was
  // written is not among them.
  EXPECT_EQ(document["told"], json({"Diskweave, version 2",
                                    "Puts an FDS disk image back together from filelist.txt and the dump files.",
                                    "FDS File to write to:", "new.fds",
                                    "Side a, 01.dka: 33 bytes, 13 more than at the split; loaded at 6003-6023.",
                                    "WARNING! Side b holds no file: ares drops it and every side after it.",
                                    "Program files merged successfully."}));

  // The image is the one that the merge then writes.
  ASSERT_EQ(folder.run(fixture::program("diskweave") + " --no-pause new.fds", "").status, 0);
  // at() throws when the merge left no new.fds, which fails the test here.
  const bytes written = folder.files().at("new.fds");
  const json& image = document["image"];
  EXPECT_EQ(image["image"], "new.fds");
  EXPECT_EQ(image["size"], written.size());
  expect_document_of(image, disk::decode(written, true));
  EXPECT_EQ(image["sides"][0]["files"][0]["name"]["bytes"], json({0xc3, 0x28, 'N', 'A', 'M', 'E', ' ', ' '}));
  std::vector<std::string> codes;
  for (const json& f : image["findings"]) codes.push_back(f["code"]);
  // Within side a the rest is told between the hidden file and the boot files; side b's finding
  // comes last.
  EXPECT_EQ(codes, (std::vector<std::string>{"hidden-files", "rest-after-files", "boot-files", "no-licence-file",
                                             "side-without-file"}));

  // A merge that stops: its status, its stop, and what it told before it.
  std::filesystem::remove(folder.path() + "/00.dka");
  // A new name, because new.fds exists by now and could not show that a stopped merge makes no
  // image.
  const auto stopped = folder.run(fixture::program("diskweave") + " --check --json other.fds", "");
  EXPECT_EQ(stopped.status, 1);
  const json stop = json::parse(stopped.console, nullptr, false);
  ASSERT_FALSE(stop.is_discarded()) << stopped.console;
  EXPECT_EQ(stop["status"], 1);
  EXPECT_EQ(stop["stop"], "ERROR! Cannot open file 00.dka!.\n");
  // The banner's three lines and the output's name. The error is held in stop alone, with its line
  // end kept.
  EXPECT_EQ(stop["told"].size(), 4u);
  EXPECT_TRUE(stop["image"].is_null());
  EXPECT_EQ(folder.files().count("other.fds"), 0u);
}

}  // namespace
