// The check of both programs run as programs: the findings' lines or the
// JSON document on the console, the status, and the folder left byte for
// byte as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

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

// The image's CRC32s as the summary line gives them.
std::string crc32s(const bytes& image, bool header = true) {
  char text[64];
  std::snprintf(text, sizeof text, "CRC32 %08x", crc::crc32(image));
  std::string out = text;
  if (!header) return out;
  std::snprintf(text, sizeof text, "; %08x without its header", crc::crc32(std::span(image).subspan(16)));
  return out + text;
}

TEST(CarveProgram, CheckTellsEachFindingAndWritesNothing) {
  const auto folder = fixture::test_folder();
  folder.write("game.fds", fixture::image(fixture::sample_sides(), true));
  folder.write("three.fds", three_sides_counted_as_two());
  fixture::side cut_side = fixture::with_files({numbered_file(0, 100), numbered_file(1, 300)});
  cut_side.side_number = 1;
  bytes cut = fixture::image({cut_side}, false);
  cut.resize(58 + 117 + 100);
  folder.write("cut.fds", cut);
  const auto before = folder.files();
  const std::string sample_lines =
      "game.fds: side a: note: the side holds 1 file after the 4 it counts [hidden-files]\n"
      "game.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 00.dka, 01.dka; 00.dka loads the "
      "licence data at 2800-28df [boot-files]\n"
      "game.fds: 2 sides, 8 files (" + crc32s(fixture::image(fixture::sample_sides(), true)) + "); 2 notes.\n";
  const std::string three_lines =
      "three.fds: warning: the header counts 2 sides and the image holds 3: FCEUX, Nestopia, Mesen and puNES load 2 "
      "[header-side-count]\n"
      "three.fds: warning: MAME takes images of 1, 2 or 4 sides; this one has 3 [mame-side-count]\n"
      "three.fds: side a: note: the side holds 1 file after the 4 it counts [hidden-files]\n"
      "three.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 00.dka, 01.dka; 00.dka loads the "
      "licence data at 2800-28df [boot-files]\n"
      "three.fds: 3 sides, 11 files (" + crc32s(three_sides_counted_as_two()) + "); 2 warnings, 2 notes.\n";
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
       "cut.fds: warning: the image has no header and its 275 bytes are less than one side: Mesen divides by zero on "
       "it [under-one-side]\n"
       "cut.fds: side a, file 2 (01.dka): warning: the image ends at 113, inside this block: 217 of its bytes read "
       "as ff [cut-short]\n"
       "cut.fds: 1 side, 2 files (" + crc32s(cut, false) + "); 3 warnings.\n"},
      // Of several images the worst status: an error where one cannot be read.
      {"--check game.fds three.fds", 3, sample_lines + three_lines},
      {"--check game.fds missing.fds three.fds", 1,
       sample_lines + "missing.fds: error: the image cannot be opened or read [cannot-open]\nmissing.fds: 1 error.\n" +
           three_lines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = check_run(folder, "diskcarve", c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    fixture::expect_same_files(folder.files(), before);
  }
}

// A cut inside a side's header or inside a file: the .fds and the QD
// image of the same disk end the check alike, with one cut-short each and
// nothing judged from the bytes the image lacks.
TEST(CarveProgram, CheckOfAnImageCutShortIsTheSameForFdsAndQd) {
  fixture::side a = fixture::with_files({numbered_file(0, 100), numbered_file(1, 300)});
  a.side_number = 1;
  const auto folder = fixture::test_folder();
  const struct {
    const char* name;
    std::size_t fds, qd;  // bytes kept
  } cuts[] = {
      {"inside the second side's header", 65500 + 40, 65536 + 40},
      {"inside a file header", 58 + 117 + 6, 62 + 121 + 6},
      {"inside a file's data", 58 + 117 + 17 + 150, 62 + 121 + 19 + 150},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    bytes fds = fixture::image({a, a}, false);
    bytes qd = fixture::qd_image({a, a});
    fds.resize(c.fds);
    qd.resize(c.qd);
    folder.write("cut.fds", fds);
    folder.write("cut.qd", qd);
    for (const char* image : {"cut.fds", "cut.qd"}) {
      const auto result = check_run(folder, "diskcarve", std::string("--check --json ") + image);
      EXPECT_EQ(result.status, 3) << image;
      const json document = json::parse(result.console, nullptr, false);
      std::vector<std::string> codes;
      for (const json& f : document["findings"]) {
        if (!f["side"].is_null()) codes.push_back(f["code"]);
      }
      EXPECT_EQ(codes, std::vector<std::string>{"cut-short"}) << image;
    }
  }
}

// Each file of the document against the model of the image, as decode()
// reads it.
// The disk information fields by their names, each against the side's
// bytes from its offset.
void expect_disk_info_of(const json& info, const disk::side& side) {
  const auto at = [&](int offset, int length) {
    return bytes(side.blocks.begin() + offset, side.blocks.begin() + offset + length);
  };
  const auto digits = [&](int offset, int length) {
    std::string out;
    for (const std::uint8_t b : at(offset, length)) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      out += two;
    }
    return out;
  };
  EXPECT_EQ(info["block_code"], side.byte(0));
  EXPECT_EQ(info["maker"], side.byte(0x0f));
  EXPECT_EQ(info["disk_name"]["bytes"].get<bytes>(), at(0x10, 4));
  EXPECT_EQ(info["version"], side.byte(0x14));
  EXPECT_EQ(info["side_number"], side.byte(0x15));
  EXPECT_EQ(info["disk_number"], side.byte(0x16));
  EXPECT_EQ(info["error_9"], side.byte(0x17));
  EXPECT_EQ(info["error_10"], side.byte(0x18));
  EXPECT_EQ(info["boot_file"], side.byte(0x19));
  EXPECT_EQ(info["unknown_5"].get<bytes>(), at(0x1a, 5));
  EXPECT_EQ(info["manufacturing_date"]["bytes"].get<bytes>(), at(0x1f, 3));
  EXPECT_EQ(info["manufacturing_date"]["digits"], digits(0x1f, 3));
  EXPECT_EQ(info["country_code"], side.byte(0x22));
  EXPECT_EQ(info["unknown_23"].get<bytes>(), at(0x23, 9));
  EXPECT_EQ(info["rewritten_date"]["bytes"].get<bytes>(), at(0x2c, 3));
  EXPECT_EQ(info["rewritten_date"]["digits"], digits(0x2c, 3));
  EXPECT_EQ(info["unknown_2f"].get<bytes>(), at(0x2f, 2));
  EXPECT_EQ(info["disk_writer_serial"].get<bytes>(), at(0x31, 2));
  EXPECT_EQ(info["unknown_33"], side.byte(0x33));
  EXPECT_EQ(info["rewrite_count"]["digits"], digits(0x34, 1));
  EXPECT_EQ(info["actual_disk_side"], side.byte(0x35));
  EXPECT_EQ(info["unknown_36"], side.byte(0x36));
  EXPECT_EQ(info["price"], side.byte(0x37));
  EXPECT_FALSE(info.contains("created"));
}

void expect_document_of(const json& document, const disk::image& model) {
  ASSERT_EQ(document["sides"].size(), model.sides.size());
  std::size_t files = 0;
  for (std::size_t s = 0; s < model.sides.size(); ++s) {
    const disk::side& side = model.sides[s];
    const json& held = document["sides"][s];
    files += side.files.size();
    EXPECT_EQ(held["side"], s + 1);
    const auto letter = static_cast<std::uint8_t>('a' + s);
    EXPECT_EQ(held["letter"], letter > 0x20 && letter < 0x7f ? json(std::string(1, static_cast<char>(letter)))
                                                              : json(letter));
    EXPECT_EQ(held["file_count"], side.file_count());
    expect_disk_info_of(held["disk_info"], side);
    const disk::side_form form = disk::side_form_of(model.form);
    EXPECT_EQ(held["used"], disk::blocks_end(side, form) + static_cast<std::int64_t>(side.rest.size()));
    EXPECT_EQ(held["free"].get<std::int64_t>() + held["used"].get<std::int64_t>(), form.size);
    ASSERT_EQ(held["files"].size(), side.files.size());
    for (std::size_t f = 0; f < side.files.size(); ++f) {
      const disk::disk_file& file = side.files[f];
      const json& entry = held["files"][f];
      EXPECT_EQ(entry["side"], s + 1);
      EXPECT_EQ(entry["letter"], held["letter"]);
      EXPECT_EQ(entry["position"], f + 1);
      EXPECT_EQ(entry["number"], file.number());
      EXPECT_EQ(entry["id"], file.id());
      EXPECT_EQ(entry["name"]["bytes"].get<bytes>(), bytes(file.name().begin(), file.name().end()));
      EXPECT_EQ(entry["type"], file.type());
      EXPECT_EQ(entry["load_address"], file.load_address());
      EXPECT_EQ(entry["size"], file.data.size());
      EXPECT_EQ(entry["hidden"], file.hidden);
      EXPECT_EQ(entry["counted"], !file.hidden);
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", crc::crc32(file.data));
      EXPECT_EQ(entry["crc32"], crc);
    }
    if (side.rest.empty()) {
      EXPECT_TRUE(held["rest"].is_null());
    } else {
      EXPECT_EQ(held["rest"]["size"], side.rest.size());
      EXPECT_EQ(held["rest"]["at"], side.files_end);
    }
  }
  EXPECT_EQ(document["summary"]["sides"], model.sides.size());
  EXPECT_EQ(document["summary"]["files"], files);
  // A finding's place counts as the sides' and files' do, from 1: its side
  // and file are the document's.
  for (const json& found : document["findings"]) {
    if (found["side"].is_null()) continue;
    const json& side = document["sides"][found["side"].get<std::size_t>() - 1];
    EXPECT_EQ(found["letter"], side["letter"]);
    if (found["file"].is_null()) continue;
    const json& file = side["files"][found["file"].get<std::size_t>() - 1];
    EXPECT_EQ(file["position"], found["file"]);
    char dump[8];
    std::snprintf(dump, sizeof dump, "%02X.dk", file["number"].get<int>());
    if (side["letter"].is_string()) {
      EXPECT_NE(found["place"].get<std::string>().find(std::string(dump) + side["letter"].get<std::string>()),
                std::string::npos)
          << found["place"];
    }
  }
}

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
  const json document = json::parse(result.console, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.console;
  EXPECT_EQ(document["image"], "game.fds");
  EXPECT_EQ(document["form"], "fds with header");
  EXPECT_EQ(document["size"], image.size());
  EXPECT_EQ(document["header"]["side_count"], 2);
  expect_document_of(document, disk::decode(image, true));
  EXPECT_EQ(document["sides"][0]["files"][1]["name"]["bytes"], json({0xb0, 0xff, 'A', 'I', 'N', 0x80, ' ', ' '}));
  EXPECT_EQ(document["sides"][0]["files"][1]["name"]["text"], "\xef\xbf\xbd\xef\xbf\xbd" "AIN\xef\xbf\xbd  ");
  EXPECT_EQ(document["status"], 0);
  std::vector<std::string> codes;
  for (const json& f : document["findings"]) codes.push_back(f["code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"hidden-files", "boot-files", "rest-after-files"}));
  EXPECT_EQ(document["findings"][2]["side"], 2);
  EXPECT_EQ(document["findings"][2]["letter"], "b");
  EXPECT_EQ(document["crc32"]["image"], crc32s(image).substr(6, 8));
  EXPECT_EQ(document["crc32"]["without_header"], crc32s(image).substr(16, 8));
  EXPECT_EQ(document["findings"][2]["severity"], "note");

  // Several images: an array, one document an image, in their order.
  const auto both = check_run(folder, "diskcarve", "--check --json three.fds game.fds");
  EXPECT_EQ(both.status, 3);
  const json documents = json::parse(both.console, nullptr, false);
  ASSERT_TRUE(documents.is_array()) << both.console;
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["image"], "three.fds");
  EXPECT_EQ(documents[0]["status"], 3);
  EXPECT_EQ(documents[0]["findings"][0]["code"], "header-side-count");
  EXPECT_EQ(documents[0]["findings"][0]["severity"], "warning");
  EXPECT_TRUE(documents[0]["findings"][0]["side"].is_null());
  EXPECT_EQ(documents[1], document);
  fixture::expect_same_files(folder.files(), before);
}

// The places of findings on files, and sides far on: each place counts
// from 1, each letter is the dump files' own byte.
TEST(CarveProgram, CheckJsonPlacesEachFindingAtItsSideAndFile) {
  const auto folder = fixture::test_folder();
  std::vector<fixture::side> sides(201, fixture::with_files({numbered_file(0, 5)}));
  // Every field of the disk information its own value, each read from its
  // own offset.
  for (fixture::side& s : sides) {
    s.side_number = 1;
    s.error_9 = 0x19;
    s.error_10 = 0x2a;
    s.created = {0x49, 0x61, 0x07};
    for (std::size_t i = 0; i < s.unknown_19.size(); ++i) s.unknown_19[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  fixture::disk_file high = numbered_file(2, 0x200);
  high.ram = 0xdf00;
  sides[0].files = {numbered_file(0, 10), numbered_file(1, 10), high};
  sides[2].files = {numbered_file(0, 10), numbered_file(1, 10), numbered_file(2, 10)};
  sides[2].files[1].data_code = 0x07;
  sides[199].files.push_back(numbered_file(1, 20));
  sides[199].files[1].data_code = 0x05;
  const bytes image = fixture::image(sides, false);
  folder.write("far.fds", image);
  const auto result = check_run(folder, "diskcarve", "--check --json far.fds");
  EXPECT_EQ(result.status, 1);
  const json document = json::parse(result.console, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  expect_document_of(document, disk::decode(image, false));
  std::vector<std::tuple<std::string, json, json, json>> places;
  for (const json& f : document["findings"]) {
    // Which letters name no file is the system's: 00 and / here, more on Windows.
    if (f["side"].is_null() || f["code"] == "side-letter-names-no-file") continue;
    places.emplace_back(f["code"], f["side"], f["letter"], f["file"]);
  }
  EXPECT_EQ(places, (std::vector<std::tuple<std::string, json, json, json>>{
                        {"past-memory", 1, "a", 3}, {"block-code", 3, "c", 2}, {"block-code", 200, "(", 2}}));
  // Past "z" the letters run on to ff, and from there on from 00: a
  // letter that is no printable character is its byte's value.
  EXPECT_EQ(document["sides"][31]["letter"], 0x80);
  EXPECT_EQ(document["sides"][158]["letter"], 0xff);
  EXPECT_EQ(document["sides"][159]["letter"], 0);
  EXPECT_EQ(document["sides"][199]["letter"], "(");
  EXPECT_EQ(document["sides"][199]["files"][1]["letter"], "(");
  EXPECT_EQ(document["sides"][199]["files"][1]["data_code"], 5);
}

// Eight images of 255 sides: each document is written as it is made, and
// the run holds no more than about one image at a time.
TEST(LinuxProgram, CheckJsonOfManyLargeImagesHoldsOneAtATime) {
  if (fixture::windows_programs()) GTEST_SKIP() << "the memory of the Linux program is measured";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the program's";
#endif
  const auto folder = fixture::test_folder();
  // Many files a side: a document is as large as its files are many.
  std::vector<fixture::disk_file> files;
  for (int i = 0; i < 100; ++i) files.push_back(numbered_file(static_cast<std::uint8_t>(i), 600));
  std::vector<fixture::side> sides(255, fixture::with_files(files));
  for (fixture::side& s : sides) s.side_number = 1;
  const bytes image = fixture::image(sides, false);
  folder.write("big.fds", image);
  std::string arguments = "--check --json";
  for (int i = 0; i < 8; ++i) arguments += " big.fds";
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only this run is among the children measured here.
    const auto result = check_run(folder, "diskcarve", arguments);
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const long measured[2] = {usage.ru_maxrss, result.status};
    (void)!::write(pipe_ends[1], measured, sizeof measured);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  long measured[2] = {0, -1};
  ASSERT_EQ(::read(pipe_ends[0], measured, sizeof measured), static_cast<ssize_t>(sizeof measured));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(measured[1], 3);  // more than four sides
  const long most_kib = static_cast<long>((3 * image.size() + 16 * 1024 * 1024) / 1024);
  EXPECT_LT(measured[0], most_kib) << "KiB at most";
  EXPECT_GT(measured[0], static_cast<long>(image.size() / 1024)) << "the image is read whole";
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

TEST(WeaveProgram, CheckRunsTheMergeToItsEndAndWritesNothing) {
  const fixture::side target = fixture::with_files({numbered_file(0, 10), numbered_file(1, 20)});
  // A boot side that boots: the check of the image finds nothing to warn of.
  const fixture::side first =
      fixture::with_files({{0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(224, 1)}, numbered_file(3, 5)});
  // The file that except.txt takes runs past the disk system's RAM.
  fixture::side source = fixture::with_files({numbered_file(5, 30), numbered_file(6, 0x8000)});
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
       fixture::weave_banner + "new.fds\nThe image would be written to new.fds.\n" + nothing_written},
      // The pre-pass's dump file is read back as it would be written.
      {"a merge that would warn", "patch.fds\r\n01.dkb       PATCHED \r\n", "", "--check new.fds", 3,
       "Exceptions list found!\n[01.dkb]\nSide:b\n" + fixture::weave_banner +
           "new.fds\nSide b, 01.dkb: 32768 bytes, 32748 more than at the split; loaded at 6003-e002.\n"
           "WARNING! 01.dkb now ends at e002, past dfff, the end of the memory it loads into.\n"
           "Side b: 32630 bytes free.\n"
           "The image would be written to new.fds.\n"
           "diskcarve --check would find 1 warning in new.fds.\n" + nothing_written},
      {"a merge that would stop", "", "00.dkb", "--check new.fds", 1,
       fixture::weave_banner + "new.fds\nERROR! Cannot open file 00.dkb!.\n" + nothing_written},
      // No name asked: the merge's own name for an image of none.
      {"no output named", "", "", "--check", 0,
       fixture::weave_banner + "The image would be written to quorl.tmp.\n" + nothing_written},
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
    folder.write("new.fds", std::string("an older image"));
    folder.write("old.fds", std::string("a read-only image"));
    std::filesystem::permissions(folder.path() + "/old.fds", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::group_read |
                                                                 std::filesystem::perms::others_read);
    const auto before = folder.files();
    const auto result = folder.run(fixture::program("diskweave") + " " + c.arguments, "");
    EXPECT_EQ(result.status, c.status);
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
  folder.write("01.dkb", pattern(0x8000, 9));
  const auto before = folder.files();
  const auto result = folder.run(fixture::program("diskweave") + " --check --from game.fds new.fds", "");
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.console.find("Side b, 01.dkb: 32768 bytes, 32748 more than in game.fds; loaded at 6003-e002.\n"
                                "WARNING! 01.dkb now ends at e002, past dfff, the end of the memory it loads into.\n"),
            std::string::npos)
      << result.console;
  // The lines say what would be written, never that it was.
  EXPECT_NE(result.console.find("The patch would be "), std::string::npos) << result.console;
  EXPECT_EQ(result.console.find("Patch "), std::string::npos) << result.console;
  EXPECT_TRUE(result.console.ends_with("The image would be written to new.fds.\n"
                                       "diskcarve --check would find 2 warnings in new.fds.\n" +
                                       nothing_written))
      << result.console;
  fixture::expect_same_files(folder.files(), before);
}

// The image's document in diskweave --check --json is the one diskcarve
// --check --json gives of the image the merge then writes, its status
// included; the check's own status, in its document and as it ends, is
// that image's, or a warning where the merge warned of its own.
TEST(WeaveProgram, CheckJsonOfTheImageIsTheCheckOfTheImageWritten) {
  fixture::side past = fixture::with_files({numbered_file(0, 10), numbered_file(1, 0x200)});
  past.side_number = 1;
  past.files[1].ram = 0xdf00;
  std::vector<fixture::side> three = fixture::sample_sides();
  three.push_back(three[1]);
  std::vector<fixture::side> broken = fixture::sample_sides();
  broken[0].files[3].header_code = 0x13;
  const struct {
    const char* name;
    std::vector<fixture::side> sides;
    std::string dump;  // written over the split's, when named
    std::size_t size;
    int status, image_status;
  } cases[] = {
      {"three sides", three, "", 0, 3, 3},
      {"a file past its memory since the split", {past, past}, "", 0, 3, 3},
      {"a side the BIOS boots", fixture::sample_sides(), "", 0, 0, 0},
      {"a counted file's header code broken", broken, "", 0, 1, 1},
      {"a file grown over another, the image clean", fixture::sample_sides(), "01.dka", 0x1010, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = split(c.sides, true);
    if (!c.dump.empty()) folder.write(c.dump, pattern(c.size, 9));
    const auto checked = folder.run(fixture::program("diskweave") + " --check --json new.fds", "");
    EXPECT_EQ(checked.status, c.status);
    const json document = json::parse(checked.console, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << checked.console;
    EXPECT_EQ(document["status"], c.status);
    const auto lines = folder.run(fixture::program("diskweave") + " --check new.fds", "");
    EXPECT_EQ(lines.status, c.status) << lines.console;
    ASSERT_EQ(folder.run(fixture::program("diskweave") + " --no-pause new.fds", "").status, 0);
    const auto image_check = check_run(folder, "diskcarve", "--check --json new.fds");
    EXPECT_EQ(image_check.status, c.image_status);
    const json of_image = json::parse(image_check.console, nullptr, false);
    EXPECT_EQ(document["image"], of_image);
    EXPECT_EQ(document["image"]["status"], c.image_status);
  }
}

// The check of a merge is the merge, however the output is named: the
// same lines up to what it would write, the same status, and the image
// the merge then writes.
TEST(WeaveProgram, CheckOfAnOutputNamedInItsFolderIsTheRealMerge) {
  for (const std::string& name : {std::string("./new.fds"), std::string("new.fds"), std::string("./game-en.fds")}) {
    for (const bool older : {false, true}) {
      SCOPED_TRACE(name + (older ? ", over an older image" : ""));
      const auto folder = split(fixture::sample_sides(), true);
      if (older) folder.write(name, std::string("an older image"));
      const auto checked = folder.run(fixture::program("diskweave") + " --check --json " + name, "");
      const json document = json::parse(checked.console, nullptr, false);
      ASSERT_FALSE(document.is_discarded()) << checked.console;
      EXPECT_EQ(checked.status, 0);
      EXPECT_TRUE(document["stop"].is_null()) << document["stop"];
      const auto merged = folder.run(fixture::program("diskweave") + " --no-pause " + name, "");
      EXPECT_EQ(merged.status, 0);
      std::string told;
      for (const json& line : document["told"]) told += line.get<std::string>() + "\n";
      const std::string would = "The image would be written to " + name + ".\n";
      ASSERT_TRUE(told.ends_with(would)) << told;
      EXPECT_EQ(told.substr(0, told.size() - would.size()) + "Program files merged successfully.\n", merged.console);
      const auto of_image = check_run(folder, "diskcarve", "--check --json " + name);
      EXPECT_EQ(document["image"], json::parse(of_image.console, nullptr, false));
    }
  }
}

TEST(WeaveProgram, CheckJsonHoldsTheImageTheMergeWouldWrite) {
  fixture::side a = fixture::with_files({numbered_file(0, 10), numbered_file(1, 20), numbered_file(2, 30)}, 1);
  a.rest = pattern(50, 2);
  a.files[0].name = std::string("\xc3\x28NAME  ", 8);
  fixture::side b = fixture::with_files({});
  b.side_number = 1;
  const auto folder = split({a, b}, true);
  folder.write("01.dka", pattern(33, 3));
  const auto before = folder.files();

  const auto result = folder.run(fixture::program("diskweave") + " --check --json new.fds", "");
  EXPECT_EQ(result.status, 3);
  fixture::expect_same_files(folder.files(), before);
  const json document = json::parse(result.console, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.console;
  EXPECT_EQ(document["status"], 3);
  EXPECT_TRUE(document["stop"].is_null());
  EXPECT_EQ(document["told"], json({"Diskweave, version 2",
                                    "Puts an FDS disk image back together from filelist.txt and the dump files.",
                                    "FDS File to write to:", "new.fds",
                                    "Side a, 01.dka: 33 bytes, 13 more than at the split; loaded at 6003-6023.",
                                    "Side a: 65268 bytes free.",
                                    "WARNING! Side b holds no file: ares drops it and every side after it.",
                                    "The image would be written to new.fds."}));

  // The image is the one that the merge then writes.
  ASSERT_EQ(folder.run(fixture::program("diskweave") + " --no-pause new.fds", "").status, 0);
  const bytes written = folder.files().at("new.fds");
  const json& image = document["image"];
  EXPECT_EQ(image["image"], "new.fds");
  EXPECT_EQ(image["size"], written.size());
  expect_document_of(image, disk::decode(written, true));
  EXPECT_EQ(image["sides"][0]["files"][0]["name"]["bytes"], json({0xc3, 0x28, 'N', 'A', 'M', 'E', ' ', ' '}));
  std::vector<std::string> codes;
  for (const json& f : image["findings"]) codes.push_back(f["code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"hidden-files", "rest-after-files", "boot-files", "no-licence-file",
                                             "side-without-file"}));

  // A merge that stops: its status, its stop, and what it told before it.
  std::filesystem::remove(folder.path() + "/00.dka");
  const auto stopped = folder.run(fixture::program("diskweave") + " --check --json other.fds", "");
  EXPECT_EQ(stopped.status, 1);
  const json stop = json::parse(stopped.console, nullptr, false);
  ASSERT_FALSE(stop.is_discarded()) << stopped.console;
  EXPECT_EQ(stop["status"], 1);
  EXPECT_EQ(stop["stop"], "ERROR! Cannot open file 00.dka!.\n");
  EXPECT_EQ(stop["told"].size(), 4u);
  EXPECT_TRUE(stop["image"].is_null());
  EXPECT_EQ(folder.files().count("other.fds"), 0u);
}

}  // namespace
