#include "check/findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "check/catalogue.h"
#include "check/finding_lines.h"
#include "platform/path_rules.h"
#include "shared/crc32.h"
#include "shared/file_names.h"
#include "shared/text.h"
#include "tests/image_builder.h"

namespace {

using check::severity;
using fixture::numbered_file;

// A side that the BIOS does not boot (side number 1), whose files load
// within their memory: it gives no finding.
fixture::side quiet(std::vector<fixture::disk_file> files, int hidden = 0) {
  fixture::side s = fixture::with_files(std::move(files), hidden);
  s.side_number = 1;
  return s;
}

// On a plain side these files end at 58 + 17 + 100 + 17 + 200 = 392 bytes; the cases that cut an
// image depend on these sizes.
fixture::side two_files() { return quiet({numbered_file(0, 100), numbered_file(1, 200)}); }

std::vector<fixture::side> sides(int count) {
  return std::vector<fixture::side>(static_cast<std::size_t>(count), two_files());
}

// Works on its own copy, so one base image serves several cases. at() throws for an offset outside
// the image instead of writing there.
bytes with_byte(bytes image, std::size_t at, std::uint8_t value) {
  image.at(at) = value;
  return image;
}

bytes cut(bytes image, std::size_t size) {
  image.resize(size);
  return image;
}

struct coded {
  std::string code;
  severity level;
  auto operator<=>(const coded&) const = default;
};

std::vector<coded> codes_of(const bytes& image) {
  // The first byte alone decides whether a header is expected, as in the split, so images with and
  // without one take the same path here.
  const disk::image model = disk::decode(image, disk::splitter_sees_image_header(disk::byte_view(image).at(0)));
  std::vector<coded> out;
  for (const check::finding& f : check::findings_of(model, path_rules::this_system)) out.push_back({std::string(f.code), f.level});
  // The order of the findings is not compared, but a code given twice stays in the list twice.
  std::sort(out.begin(), out.end());
  return out;
}

std::string shown(const std::vector<coded>& codes) {
  std::string out;
  for (const coded& c : codes) out += c.code + ":" + std::string(check::severity_name(c.level)) + " ";
  return out;
}

// Unlike quiet(), this keeps the side number that with_files() gives, so the findings about
// booting appear.
fixture::side boot_side(std::vector<fixture::disk_file> files) {
  fixture::side s = fixture::with_files(std::move(files));
  s.boot_file = 1;
  return s;
}

const fixture::disk_file licence{0x00, 0x00, "KYODAKU-", 0x2800, 2, fixture::pattern(224, 1)};

TEST(Findings, EachImageGivesExactlyItsCodesAndSeverities) {
  const bytes one_side = fixture::image({two_files()}, true);
  fixture::side counted_full = quiet({numbered_file(0, 62500, 1)});
  counted_full.file_count = 2;
  std::vector<fixture::disk_file> many;
  for (int i = 0; i < 128; ++i) many.push_back(numbered_file(static_cast<std::uint8_t>(i), 0));
  fixture::side no_file = quiet({});
  fixture::side with_rest = two_files();
  with_rest.rest = fixture::pattern(40, 9);
  fixture::side header_rest = two_files();
  header_rest.rest = {0x03, 0x11, 0x22, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 0x70, 0xff, 0xff, 0x00, 0x09};
  fixture::disk_file high = numbered_file(1, 0x200);
  high.ram = 0xdf00;
  fixture::disk_file into_registers = numbered_file(1, 16);
  into_registers.ram = 0x2000;
  into_registers.id = 1;
  const bytes qd = fixture::qd_image({two_files()});
  const std::size_t qd_info_crc = disk::disk_info_block_size;

  const struct {
    const char* name;
    bytes image;
    std::vector<coded> codes;
  } cases[] = {
      {"a side that loads everywhere", one_side, {}},
      {"a header and no side", cut(one_side, 16), {{"no-side", severity::error}}},
      // No block code is judged on a side without the disk info block's
      // text: there only the hidden-file rule and the count look.
      {"a header code broken on a side without its text",
       with_byte(with_byte(fixture::image(sides(2), true), 16 + 65500 + 3, 'X'), 16 + 65500 + 175, 0x07),
       {{"no-disk-info", severity::error}, {"count-above-files", severity::note}, {"rest-after-files", severity::note}}},
      {"a text", fixture::to_bytes("Notes on the translation.\nDone: 03.dka\n"), {{"no-side", severity::error}}},
      {"40 bytes of 41", bytes(40, 0x41), {{"no-side", severity::error}}},
      {"no side that begins with its disk information", with_byte(with_byte(fixture::image(sides(2), false), 3, 'X'),
                                                                   65500 + 3, 'X'),
       {{"no-side", severity::error}}},
      {"a side without its disk information block", with_byte(fixture::image(sides(2), true), 16 + 3, 'X'),
       {{"no-disk-info", severity::error}}},
      {"a QD CRC that is wrong", with_byte(qd, qd_info_crc, 0x34), {{"crc-wrong", severity::error}}},
      {"a QD CRC recorded as 0000", with_byte(with_byte(qd, qd_info_crc, 0), qd_info_crc + 1, 0),
       {{"crc-zero", severity::note}}},
      {"an image cut inside a file",
       cut(one_side, 16 + 58 + 17 + 100 + 17 + 50),
       {{"cut-short", severity::warning}, {"not-whole-sides", severity::warning}}},
      {"a count above the files on a side nearly full", fixture::image({counted_full}, true),
       {{"fdskey-count-full", severity::warning}, {"past-memory", severity::warning}}},
      {"a hidden file", fixture::image({quiet({numbered_file(0, 10), numbered_file(1, 10)}, 1)}, true),
       {{"hidden-files", severity::note}}},
      {"a rest after the files", fixture::image({with_rest}, true), {{"rest-after-files", severity::note}}},
      {"a header block's code whose file would run into the next side",
       fixture::image({header_rest, two_files()}, true), {{"rest-after-files", severity::note}}},
      {"two files of one number", fixture::image({quiet({numbered_file(1, 10), numbered_file(1, 20)})}, true),
       {{"file-number-twice", severity::warning}}},
      {"a file past its memory", fixture::image({quiet({high})}, true), {{"past-memory", severity::warning}}},
      {"a side number past one digit", fixture::image(fixture::edited({two_files()}, [](auto& all) {
         all[0].side_number = 0x12;
       }), true),
       {{"list-cuts-value", severity::warning}}},
      {"a disk number and a type past one digit", fixture::image(fixture::edited({two_files()}, [](auto& all) {
         all[0].disk_number = 0x10;
         all[0].files[1].type = 0x12;
       }), true),
       {{"list-cuts-value", severity::warning}, {"list-cuts-value", severity::warning}}},
      {"values of one digit", fixture::image(fixture::edited({two_files()}, [](auto& all) {
         all[0].side_number = 0x0f;
         all[0].disk_number = 0x0f;
         all[0].files[1].type = 0x0f;
       }), true),
       {}},
      {"three sides", fixture::image(sides(3), true), {{"mame-side-count", severity::warning}}},
      {"five sides", fixture::image(sides(5), true), {{"more-than-four-sides", severity::warning}}},
      {"a side with no file", fixture::image({two_files(), no_file}, true),
       {{"side-without-file", severity::warning}}},
      {"128 files", fixture::image({quiet(many)}, true), {{"fdskey-most-files", severity::warning}}},
      // A file that large runs past ffff wherever it loads.
      {"a side too full for FDSKey", fixture::image({quiet({numbered_file(0, 65000, 1)})}, true),
       {{"fdskey-buffer", severity::warning}, {"past-memory", severity::warning}}},
      {"a QD side whose last block ends at its last byte", fixture::qd_image({quiet({numbered_file(0, 65453, 1)})}),
       {{"mesen-last-byte", severity::warning}, {"past-memory", severity::warning}}},
      {"an image shorter than its side", cut(fixture::image({two_files()}, false), 65400),
       {{"not-whole-sides", severity::warning}, {"under-one-side", severity::warning}}},
      {"an image of a side and a part", cut(fixture::image(sides(2), false), 65500 + 200),
       {{"not-whole-sides", severity::warning}, {"cut-short", severity::warning}}},
      {"a header that is no FDS header", with_byte(one_side, 0, 'G'), {{"header-magic", severity::warning}}},
      {"a header that counts two sides of one", with_byte(one_side, 4, 2),
       {{"header-side-count", severity::warning}}},
      {"a header that counts no side", with_byte(one_side, 4, 0), {{"header-no-side", severity::warning}}},
      {"a headerless image that does not begin with its disk information",
       with_byte(fixture::image(sides(2), false), 3, 'X'),
       {{"headerless-start", severity::warning}, {"no-disk-info", severity::error}}},
      {"a boot side that loads the licence", fixture::image({boot_side({licence, numbered_file(1, 10)})}, true),
       {{"boot-files", severity::note}}},
      {"a boot file into the PPU's registers", fixture::image({boot_side({into_registers})}, true),
       {{"boot-files", severity::note}, {"licence-check-skipped", severity::note}}},
      {"a boot side without the licence", fixture::image({boot_side({numbered_file(0, 10)})}, true),
       {{"boot-files", severity::note}, {"no-licence-file", severity::warning}}},
  };
  for (const auto& c : cases) {
    std::vector<coded> expected = c.codes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown(codes_of(c.image)), shown(expected)) << c.name;
  }
}

// A side as the BIOS reads it: its counted files.
fixture::side three_files() { return quiet({numbered_file(0, 100), numbered_file(1, 200), numbered_file(2, 300)}); }

std::vector<fixture::side> damaged(const std::function<void(fixture::side&)>& damage) {
  fixture::side b = three_files();
  damage(b);
  return {two_files(), b};
}

// The same place in a QD side: after the CRC of each block that ends
// at it or before.
std::size_t qd_offset(const fixture::side& side, std::size_t plain) {
  std::vector<std::size_t> ends = {disk::disk_info_block_size, disk::file_count + 1};
  std::size_t at = ends.back();
  for (const fixture::disk_file& f : side.files) {
    ends.push_back(at += disk::file_header_block_size);
    ends.push_back(at += 1 + f.data.size());
  }
  return plain + static_cast<std::size_t>(std::count_if(ends.begin(), ends.end(), [&](std::size_t end) {
                   return end <= plain;
                 })) * disk::qd_form.crc_size;
}

struct damage_case {
  const char* name;
  std::vector<fixture::side> sides;
  std::vector<coded> codes;
  std::optional<std::size_t> cut;  // bytes of the image's sides kept
  bool qd_too = true;
  std::vector<std::string> places;  // of the findings, as their lines give them
};

// Each block's code, each cut, in every form: the finding, its severity
// and its place; nothing judged from the padding that stands for the
// bytes an image lacks.
TEST(Findings, DamagedDisksGiveTheirFindingOnceInEveryForm) {
  const coded error{"block-code", severity::error};
  const coded cut_short{"cut-short", severity::warning};
  const coded not_whole{"not-whole-sides", severity::warning};
  const std::vector<damage_case> cases = {
      {"a data block code 05", damaged([](fixture::side& s) { s.files[1].data_code = 0x05; }), {error}, {}, true,
       {"side b, file 2 (01.dkb)"}},
      {"a data block code 07", damaged([](fixture::side& s) { s.files[2].data_code = 0x07; }), {error}, {}, true,
       {"side b, file 3 (02.dkb)"}},
      {"a hidden file's data block code 07", damaged([](fixture::side& s) {
         s.files.push_back(numbered_file(3, 10));
         s.files[3].data_code = 0x07;
         s.hidden = 1;
       }),
       {{"hidden-block-code", severity::note}, {"hidden-files", severity::note}}, {}, true,
       {"side b", "side b, file 4 (03.dkb)"}},
      {"a file amount code 09", damaged([](fixture::side& s) { s.file_amount_code = 0x09; }), {error}, {}, false,
       {"side b"}},
      {"a disk information code 05", damaged([](fixture::side& s) { s.disk_info_code = 0x05; }), {error}, {}, true,
       {"side b"}},
      {"a header code broken mid-side", damaged([](fixture::side& s) { s.files[1].header_code = 0x07; }),
       {error, {"rest-after-files", severity::note}}, {}, true, {"side b", "side b"}},
      {"a cut inside the second side's header", {two_files(), two_files()}, {cut_short, not_whole}, 65500 + 40, true,
       {"side b", ""}},
      {"a cut inside the second side's header, after its text", {two_files(), two_files()}, {cut_short, not_whole},
       65500 + 20, true, {"side b", ""}},
      // A counted file whose header block is cut is no file.
      {"a cut inside a file header", {three_files()}, {cut_short, not_whole}, 58 + 117 + 5, true, {"side a", ""}},
      {"a cut at a file's end", {three_files()}, {cut_short, not_whole}, 58 + 117, true, {"side a", ""}},
      {"a cut right after the side header", {three_files()}, {cut_short, not_whole}, 58, true, {"side a", ""}},
      {"a cut at the disk information block's end", {three_files()}, {cut_short, not_whole}, 56, true,
       {"side a", ""}},
      // The power-on of a cut boot side is not judged from the padding.
      // 30 bytes of a QD side hold nothing that tells it is one.
      {"a cut inside the boot side's disk information", {boot_side({licence, numbered_file(1, 10)})},
       {cut_short, not_whole}, 30, false, {"side a", ""}},
      {"a cut inside the boot side's file amount block", {boot_side({licence, numbered_file(1, 10)})},
       {cut_short, not_whole}, 57, true, {"side a", ""}},
      {"a cut inside a boot file's header", {boot_side({licence, numbered_file(1, 10)})}, {cut_short, not_whole},
       58 + 241 + 3, true, {"side a", ""}},
      {"a cut after the licence file", {boot_side({licence, numbered_file(1, 10)})}, {cut_short, not_whole},
       58 + 241, true, {"side a", ""}},
      {"a cut inside the licence file", {boot_side({licence, numbered_file(1, 10)})}, {cut_short, not_whole},
       58 + 17 + 100, true, {"side a, file 1 (00.dka)", ""}},
      {"a cut inside a file's data", {three_files()}, {cut_short, not_whole}, 58 + 117 + 17 + 150, true,
       {"side a, file 2 (01.dka)", ""}},
  };
  for (const damage_case& c : cases) {
    for (const bool qd : {false, true}) {
      if (qd && !c.qd_too) continue;
      SCOPED_TRACE(std::string(c.name) + (qd ? ", QD" : ", fds"));
      bytes image = qd ? fixture::qd_image(c.sides) : fixture::image(c.sides, true);
      std::vector<coded> expected = c.codes;
      if (c.cut) {
        // A QD side's blocks stand further on, by their CRCs: the same cut
        // in the same block.
        const std::size_t side = qd ? 65536 : 65500;
        const std::size_t in_side = *c.cut % 65500;
        const fixture::side& cut_side = c.sides.at(*c.cut / 65500);
        image.resize((qd ? 0 : 16) + (*c.cut / 65500) * side + (qd ? qd_offset(cut_side, in_side) : in_side));
        if (qd) expected.erase(std::find(expected.begin(), expected.end(), not_whole));
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(shown(codes_of(image)), shown(expected));
      const disk::image model = disk::decode(image, !qd);
      std::vector<std::string> places;
      for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
        places.push_back(check::place_of(model, f));
      }
      std::sort(places.begin(), places.end());
      std::vector<std::string> want = c.places;
      if (c.cut && qd) want.erase(std::find(want.begin(), want.end(), ""));
      std::sort(want.begin(), want.end());
      EXPECT_EQ(places, want);
    }
  }
}

// What each loader does with the container, as its own loading code
// does it.
TEST(Findings, TheContainersFindingsNameTheLoadersThatRefuseIt) {
  const bytes two = fixture::image(sides(2), true);
  const struct {
    const char* name;
    bytes image;
    std::string lines;
  } cases[] = {
      {"a header that counts more sides than the file holds", with_byte(two, 4, 3),
       "g.fds: warning: the header counts 3 sides and the image holds 2: FCEUX, Mesen and puNES load 3, and Nestopia "
       "refuses the image as corrupt [header-side-count]\n"},
      {"a header that counts fewer", with_byte(two, 4, 1),
       "g.fds: warning: the header counts 1 side and the image holds 2: FCEUX, Nestopia, Mesen and puNES load 1 "
       "[header-side-count]\n"},
      {"a header and no whole sides", cut(two, 16 + 65500 + 65000),
       "g.fds: warning: the image's 130516 bytes (header included) are no whole number of 65500-byte sides: MAME, "
       "FDSKey and Nestopia refuse it, and ares reads its header as a side's bytes [not-whole-sides]\n"},
      {"a file under one side without a header", cut(fixture::image({two_files()}, false), 400),
       "g.fds: warning: the image's 400 bytes are no whole number of 65500-byte sides: MAME, FDSKey and Nestopia "
       "refuse it [not-whole-sides]\n"
       "g.fds: warning: the image has no header and its 400 bytes are less than one side: Mesen divides by zero on it "
       "[under-one-side]\n"},
      {"16 bytes that are no header", with_byte(two, 0, 'G'),
       "g.fds: warning: the image's first 16 bytes, read as its header, do not begin with FDS and 1a, and the image "
       "does not begin with 01 and *NINTENDO-HVC*: FCEUX, Nestopia and Mesen do not take it [header-magic]\n"},
  };
  for (const auto& c : cases) {
    const disk::image model = disk::decode(c.image, disk::splitter_sees_image_header(c.image.at(0)));
    std::string lines;
    for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
      if (!f.side) lines += check::finding_line("g.fds", &model, f);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(Findings, ABlocksWrongCodeSaysWhereTheBiosStops) {
  const disk::image model = disk::decode(
      fixture::image(damaged([](fixture::side& s) {
                       s.files[2].data_code = 0x07;
                       s.file_amount_code = 0x09;
                     }),
                     false),
      false);
  std::string lines;
  for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
    lines += check::finding_line("game.fds", &model, f);
  }
  EXPECT_EQ(lines,
            "game.fds: side b: error: the file amount block's code is 09, not 02: the BIOS stops with error 23 "
            "[block-code]\n"
            "game.fds: side b, file 3 (02.dkb): error: its data block's code is 07, not 04: the BIOS stops with "
            "error 25 reading 02.dkb [block-code]\n");
}

TEST(Findings, ASideWhoseLetterNamesNoFileIsTold) {
  int refused = 0;
  while (file_names::side_letter_names_files(disk::side_letter(refused), path_rules::this_system)) ++refused;
  // Letters count from index 0, so only the last of these sides has the refused letter, and the
  // finding comes once.
  std::vector<fixture::side> many = sides(refused + 1);
  const auto codes = codes_of(fixture::image(many, true));
  EXPECT_EQ(shown(codes), shown({{"more-than-four-sides", severity::warning},
                                 {"side-letter-names-no-file", severity::warning}}));
}

TEST(Findings, RealDisksShapesGiveNotesOnly) {
  // A disk that boots, as homebrew disks do: its first file cuts the boot
  // short by writing into the PPU's registers.
  fixture::side count_above = fixture::count_above_files_side();
  count_above.boot_file = count_above.files[0].id;
  count_above.files[0].ram = 0x2000;
  fixture::side out_of_turn = fixture::with_files({numbered_file(0, 30), numbered_file(2, 40), numbered_file(1, 50)}, 1);
  out_of_turn.side_number = 1;
  out_of_turn.rest = fixture::pattern(300, 4);
  for (const bytes& image : {fixture::image({count_above, out_of_turn}, true), fixture::image(fixture::sample_sides(), true),
                             fixture::qd_image({count_above, out_of_turn})}) {
    const auto codes = codes_of(image);
    EXPECT_FALSE(codes.empty());
    for (const coded& c : codes) EXPECT_EQ(c.level, severity::note) << c.code;
  }
  fixture::side six = fixture::count_above_files_side();
  six.side_number = 1;
  EXPECT_EQ(shown(codes_of(fixture::image({six}, true))), shown({{"count-above-files", severity::note}}));
}

TEST(Findings, LinesNameTheirPlaceAsCompilersDo) {
  fixture::side a = fixture::count_above_files_side();
  a.side_number = 1;
  fixture::disk_file high = numbered_file(3, 0x200);
  high.ram = 0xdf00;
  fixture::side b = quiet({numbered_file(0, 10), numbered_file(1, 10), numbered_file(2, 10), high});
  const bytes image = fixture::image({a, b}, true);
  const disk::image model = disk::decode(image, true);
  const auto found = check::findings_of(model, path_rules::this_system);
  std::string lines;
  for (const auto& f : found) lines += check::finding_line("game.fds", &model, f);
  EXPECT_EQ(lines,
            "game.fds: side a: note: the side counts 6 files and holds 5 [count-above-files]\n"
            "game.fds: side b, file 4 (03.dkb): warning: its data end at e0ff, past dfff, the end of the memory "
            "it loads into [past-memory]\n");
  // The CRC32s of the file, and of the image without its header.
  const std::string crcs = text::format("CRC32 %08x; %08x without its header", crc::crc32(image),
                                        crc::crc32(std::span(image).subspan(16)));
  EXPECT_EQ(check::summary_line("game.fds", &model, image, found),
            "game.fds: 2 sides, 9 files (" + crcs + "); 1 warning, 1 note.\n");
  EXPECT_EQ(check::summary_line("game.fds", &model, image, {}), "game.fds: 2 sides, 9 files (" + crcs + "); no finding.\n");
  const bytes plain = fixture::image({a, b}, false);
  const disk::image plain_model = disk::decode(plain, false);
  EXPECT_EQ(check::summary_line("game.fds", &plain_model, plain, {}),
            text::format("game.fds: 2 sides, 9 files (CRC32 %08x); no finding.\n", crc::crc32(plain)));
}

// Data past ffff end there: no line shows an address above it.
TEST(Findings, DataPastFfffEndThere) {
  fixture::disk_file tiles = numbered_file(2, 0xf001, 1);
  tiles.ram = 0x1000;
  const disk::image model = disk::decode(fixture::image({quiet({tiles})}, true), true);
  const auto found = check::findings_of(model, path_rules::this_system);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(check::finding_line("game.fds", &model, found[0]),
            "game.fds: side a, file 1 (02.dka): warning: its data run past ffff, the end of the address space "
            "[past-memory]\n");
}

// Each value that the file list cannot hold whole is a finding of its
// place, with the value the merge of the split writes.
TEST(Findings, ValuesTheListCannotHoldWholeAreToldWhereTheyStand) {
  fixture::side s = two_files();
  s.side_number = 0x12;
  s.disk_number = 0xa0;
  s.files[1].type = 0x21;
  const disk::image model = disk::decode(fixture::image({s}, true), true);
  std::string lines;
  for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
    lines += check::finding_line("game.fds", &model, f);
  }
  EXPECT_EQ(lines,
            "game.fds: side a: warning: the side number is 12; the file list holds only its first digit, so the merge "
            "of the split writes 01 [list-cuts-value]\n"
            "game.fds: side a: warning: the disk number is a0; the file list holds only its first digit, so the merge "
            "of the split writes 0a [list-cuts-value]\n"
            "game.fds: side a, file 2 (01.dka): warning: its type is 21; the file list holds only its first digit, so "
            "the merge of the split writes 02 [list-cuts-value]\n");
}

TEST(Findings, TheManualPageListsEveryCodeWithItsSeverity) {
  std::ifstream page(SOURCE_DIR "/man/diskcarve.1");
  std::stringstream text;
  text << page.rdbuf();
  for (const check::code_entry& entry : check::codes()) {
    // Each hyphen as troff's minus sign, so that the code copies as it is.
    std::string code;
    for (const char c : entry.code) code += c == '-' ? std::string("\\-") : std::string(1, c);
    // For no-side this gives \fBno\-side\fR (error. The closing parenthesis is left out of the
    // search text.
    std::string item = "\\fB" + code + "\\fR (" + std::string(check::severity_name(entry.level));
    if (!entry.concerns.empty()) item += ", " + std::string(entry.concerns);
    EXPECT_NE(text.str().find(item), std::string::npos) << entry.code;
  }
}

}  // namespace

namespace {

// A boot side as games have it: the licence screen, a program, a file past
// the boot code 01; and a side b.
std::vector<fixture::side> booting_game() {
  fixture::side a;
  a.boot_file = 0x01;
  a.files = {licence,
             {0x01, 0x01, "MAIN    ", 0x6000, 0, fixture::pattern(0x100, 2)},
             {0x02, 0x05, "LATER   ", 0x7000, 0, fixture::pattern(0x100, 3)}};
  fixture::side b;
  b.side_number = 1;
  b.files = {{0x00, 0x00, "LEVEL   ", 0x6000, 0, fixture::pattern(0x40, 4)}};
  return {a, b};
}

const fixture::disk_file bypass{0x03, 0x01, "BYPASS  ", 0x2000, 0, bytes{0x90, 0x00}};

// The lines of the power-on's findings, as the check prints them.
std::string boot_lines(const bytes& image) {
  const disk::image model = disk::decode(image, true);
  std::string lines;
  for (const auto& f : check::findings_of(model, path_rules::this_system)) {
    for (const char* code : {"boot-files", "licence-check-skipped", "no-licence-file", "boot-stops", "block-code"}) {
      if (f.code == code) lines += check::finding_line("game.fds", &model, f);
    }
  }
  return lines;
}

TEST(Findings, ThePowerOnOfEachDiskIsToldAsItEnds) {
  using fixture::edited;
  const auto g = booting_game();
  const std::string loads_two = "game.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 00.dka, 01.dka";
  const std::string error_20 =
      "game.fds: side a: warning: no boot file loads the licence data at 2800-28df and none skips the check: the BIOS "
      "stops with error 20 [no-licence-file]\n";
  fixture::disk_file first_half = licence;
  first_half.data.resize(0x70);
  const fixture::disk_file second_half{0x01, 0x00, "KYODAKU2", 0x2870, 1, fixture::pattern(0x70, 7)};
  const struct {
    const char* name;
    std::vector<fixture::side> sides;
    std::string lines;
  } cases[] = {
      {"the licence file", g, loads_two + "; 00.dka loads the licence data at 2800-28df [boot-files]\n"},
      {"the licence as a character file", edited(g, [](auto& s) { s[0].files[0].type = 1; }),
       loads_two + "; 00.dka loads the licence data at 2800-28df [boot-files]\n"},
      {"the licence split over two files", edited(g, [&](auto& s) { s[0].files = {first_half, second_half}; }),
       loads_two + "; 00.dka and 01.dka load the licence data at 2800-28df [boot-files]\n"},
      {"the licence overwritten in part by a later boot file",
       edited(g, [](auto& s) { s[0].files[1] = {0x01, 0x01, "OVER    ", 0x28df, 2, bytes{0x55}}; }),
       loads_two + "; 00.dka and 01.dka load the licence data at 2800-28df [boot-files]\n"},
      {"the licence one byte short", edited(g, [](auto& s) { s[0].files[0].data.pop_back(); }),
       loads_two + " [boot-files]\n"
                   "game.fds: side a: warning: no boot file loads 28df-28df of the licence data at 2800-28df and none "
                   "skips the check: the BIOS stops with error 20 [no-licence-file]\n"},
      {"the skip before the licence file",
       edited(g, [](auto& s) { s[0].files.insert(s[0].files.begin(), bypass); }),
       "game.fds: side a: note: at power-on the BIOS loads 1 file of ID up to 01: 03.dka [boot-files]\n"
       "game.fds: side a: note: 03.dka writes into the PPU's registers (2000-3fff), which cuts the boot short before "
       "the licence check; the BIOS does not load the boot files after it, 00.dka and 01.dka [licence-check-skipped]\n"},
      {"the skip after the licence file", edited(g, [](auto& s) { s[0].files.push_back(bypass); }),
       "game.fds: side a: note: at power-on the BIOS loads 3 files of ID up to 01: 00.dka, 01.dka, 03.dka; 00.dka "
       "loads the licence data at 2800-28df [boot-files]\n"
       "game.fds: side a: note: 03.dka writes into the PPU's registers (2000-3fff), which cuts the boot short before "
       "the licence check [licence-check-skipped]\n"},
      {"the skip moved out of the PPU's registers", edited(g, [](auto& s) {
         s[0].files[0] = bypass;
         s[0].files[0].ram = 0x6000;
       }),
       "game.fds: side a: note: at power-on the BIOS loads 2 files of ID up to 01: 03.dka, 01.dka [boot-files]\n" +
           error_20},
      {"the boot file count lowered past the licence file", edited(g, [](auto& s) {
         std::rotate(s[0].files.begin(), s[0].files.begin() + 1, s[0].files.end());
         s[0].hidden = 1;
       }),
       "game.fds: side a: note: at power-on the BIOS loads 1 file of ID up to 01: 01.dka [boot-files]\n" + error_20},
      {"the licence file's ID raised", edited(g, [](auto& s) { s[0].files[0].id = 0x02; }),
       "game.fds: side a: note: at power-on the BIOS loads 1 file of ID up to 01: 01.dka [boot-files]\n" + error_20},
      {"the licence file removed", edited(g, [](auto& s) { s[0].files.erase(s[0].files.begin()); }),
       "game.fds: side a: note: at power-on the BIOS loads 1 file of ID up to 01: 01.dka [boot-files]\n" + error_20},
      {"a boot file inserted", edited(g, [](auto& s) {
         s[0].files.insert(s[0].files.begin() + 1, {0x04, 0x00, "NEW     ", 0x8000, 0, fixture::pattern(0x10, 6)});
       }),
       "game.fds: side a: note: at power-on the BIOS loads 3 files of ID up to 01: 00.dka, 04.dka, 01.dka; 00.dka "
       "loads the licence data at 2800-28df [boot-files]\n"},
      {"no boot side at all", edited(g, [](auto& s) { s[0].side_number = 1; }), ""},
      {"a boot file's data block code", edited(g, [](auto& s) { s[0].files[1].data_code = 0x05; }),
       "game.fds: side a: note: at power-on the BIOS loads 1 file of ID up to 01: 00.dka; 00.dka loads the licence "
       "data at 2800-28df [boot-files]\n"
       "game.fds: side a, file 2 (01.dka): error: its data block's code is 05, not 04: the BIOS stops with error 25 "
       "reading 01.dka [block-code]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(boot_lines(fixture::image(c.sides, true)), c.lines) << c.name;
}

// The blocks before the files: the BIOS reads them before any boot file,
// and no boot file loads. A block's code is its own finding.
TEST(Findings, TheBootSidesBlocksThatStopTheBiosAreTold) {
  const bytes image = fixture::image(booting_game(), true);
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    std::string lines;
  } cases[] = {
      {"the check text", 16 + 1, '+',
       "game.fds: side a: warning: the disk information block does not hold *NINTENDO-HVC*: the BIOS stops with "
       "error 21 [boot-stops]\n"},
      {"the disk information block's code", 16, 0x00,
       "game.fds: side a: error: the disk information block's code is 00, not 01: the BIOS stops with error 22 "
       "[block-code]\n"},
      {"the file amount block's code", 16 + 56, 0x05,
       "game.fds: side a: error: the file amount block's code is 05, not 02: the BIOS stops with error 23 "
       "[block-code]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(boot_lines(with_byte(image, c.at, c.value)), c.lines) << c.name;
}

// The document written a side at a time is the whole document's text, at
// the top and inside an array; no more than a side is written at once.
TEST(Catalogue, TheDocumentWrittenASideAtATimeIsTheWholeDocumentsText) {
  for (const bytes& image : {fixture::image(fixture::sample_sides(), true), fixture::qd_image({fixture::side{}}),
                             bytes(40, 0x41), bytes{}}) {
    const disk::image model = disk::decode(image, disk::splitter_sees_image_header(disk::byte_view(image).at(0)));
    const auto found = check::findings_of(model, path_rules::this_system);
    const auto whole = check::catalogue("game.fds", &model, image, found, 3);
    std::string written;
    int writes = 0;
    check::write_catalogue("game.fds", &model, image, found, 3, 0, [&](const std::string& text) {
      written += text;
      ++writes;
    });
    EXPECT_EQ(written + "\n", check::json_text(whole));
    // A file that holds no disk side is told without sides.
    EXPECT_EQ(writes, (disk::holds_a_disk_side(model) ? static_cast<int>(model.sides.size()) : 0) + 1);
    std::string in_array = "[\n  ";
    check::write_catalogue("game.fds", &model, image, found, 3, 1, [&](const std::string& text) { in_array += text; });
    EXPECT_EQ(in_array + "\n]\n", check::json_text(nlohmann::ordered_json::array({whole})));
  }
  std::string unread;
  check::write_catalogue("gone.fds", nullptr, {}, {}, 1, 0, [&](const std::string& text) { unread += text; });
  EXPECT_EQ(unread + "\n", check::json_text(check::catalogue("gone.fds", nullptr, {}, {}, 1)));
}

// A cut is told with the bytes its own block lacks, and where a block is
// missing whole, as a cut where it begins.
TEST(Findings, ACutSaysWhatItsOwnBlockLacks) {
  const bytes whole = fixture::image({three_files()}, false);
  const struct {
    std::size_t held;
    std::string message;
  } cases[] = {
      {30, "the image ends at 1e, inside this block: 26 of its bytes read as ff"},
      {56, "the image ends at 38, where the file amount block begins: its 2 bytes read as ff"},
      {57, "the image ends at 39, inside this block: 1 of its bytes read as ff"},
      {58, "the image ends at 3a, where the side's counted file 1 begins: the side counts 3 files and the image holds "
           "0"},
      {58 + 5, "the image ends at 3f, inside the header block of the side's counted file 1 (11 of its bytes "
               "missing): the side counts 3 files and the image holds 0; the 5 bytes that stand of it are the side's "
               "rest"},
      {58 + 16, "the image ends at 4a, where its data block begins: its 101 bytes read as ff"},
      {58 + 17 + 50, "the image ends at 7d, inside this block: 50 of its bytes read as ff"},
  };
  for (const auto& c : cases) {
    const disk::image model = disk::decode(cut(whole, c.held), false);
    std::vector<std::string> messages;
    for (const check::finding& f : check::findings_of(model, path_rules::this_system)) {
      if (f.code == "cut-short") messages.push_back(f.message);
    }
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.held;
  }
}

// A field that the image's end cuts holds no value of the disk's: null,
// never the padding that stands for it; the fields that stand keep theirs.
TEST(Catalogue, AFieldTheImagesEndCutsIsNull) {
  const fixture::side side = three_files();
  const bytes whole = fixture::image({side}, false);
  const struct {
    const char* name;
    std::size_t held;
    std::vector<std::string> null;     // of the side's disk information, or "file_count"
    std::vector<std::string> present;  // the same
    std::vector<bool> file_crc32s;     // each file's: a value, or null
  } cases[] = {
      {"inside the disk information, before its dates", 30, {"manufacturing_date", "rewritten_date", "price",
                                                             "file_count"},
       {"maker", "disk_name", "boot_file"}, {}},
      {"inside the rewritten date", 45, {"rewritten_date", "price", "file_count"}, {"manufacturing_date"}, {}},
      {"before the file count", 57, {"file_count"}, {"price"}, {}},
      {"inside a file's data", 58 + 117 + 50, {}, {"price", "file_count"}, {true, false}},
      {"whole", whole.size(), {}, {"price", "file_count"}, {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes image = cut(whole, c.held);
    const disk::image model = disk::decode(image, false);
    const auto document = check::catalogue("game.fds", &model, image, check::findings_of(model, path_rules::this_system), 3);
    const auto& s = document["sides"][0];
    const auto field = [&](const std::string& name) { return name == "file_count" ? s[name] : s["disk_info"][name]; };
    for (const std::string& name : c.null) EXPECT_TRUE(field(name).is_null()) << name;
    for (const std::string& name : c.present) EXPECT_FALSE(field(name).is_null()) << name;
    ASSERT_EQ(s["files"].size(), c.file_crc32s.size());
    for (std::size_t f = 0; f < c.file_crc32s.size(); ++f) {
      const auto& crc = s["files"][f]["crc32"];
      EXPECT_EQ(!crc.is_null(), c.file_crc32s[f]) << f;
      if (!crc.is_null()) {
        EXPECT_EQ(crc.get<std::string>(), text::format("%08x", crc::crc32(side.files[f].data))) << f;
      }
    }
  }
}

// A file that holds no disk side is no image: its summary, in the line
// and the document, tells no side and no file, its own size and CRC32,
// and nothing that reading it as a disk would make of it.
TEST(Catalogue, AFileThatHoldsNoDiskSideIsToldByItsOwnSizeAndCrc) {
  bytes no_text = fixture::image(
      {fixture::with_files({fixture::numbered_file(0, 10)}), fixture::with_files({fixture::numbered_file(1, 20)})}, true);
  no_text[16 + 3] = 'X';
  no_text[16 + 65500 + 3] = 'X';
  const struct {
    const char* name;
    bytes file;
  } cases[] = {
      {"a text", fixture::to_bytes("Notes on the translation.\nDone: 03.dka\n")},
      {"40 bytes of 41", bytes(40, 0x41)},
      {"one byte", bytes{0x01}},
      {"an empty file", bytes{}},
      {"a header alone", bytes(no_text.begin(), no_text.begin() + 16)},
      {"two sides without their text", no_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const disk::image model = disk::decode(c.file, disk::splitter_sees_image_header(disk::byte_view(c.file).at(0)));
    const auto found = check::findings_of(model, path_rules::this_system);
    const std::string crc = text::format("%08x", crc::crc32(c.file));
    EXPECT_EQ(check::summary_line("notes.txt", &model, c.file, found),
              text::format("notes.txt: no disk side, no file (%zu %s, CRC32 ", c.file.size(),
                           c.file.size() == 1 ? "byte" : "bytes") +
                  crc + "); 1 error.\n");
    const auto document = check::catalogue("notes.txt", &model, c.file, found, 1);
    EXPECT_TRUE(document["form"].is_null());
    EXPECT_EQ(document["size"], c.file.size());
    EXPECT_TRUE(document["header"].is_null());
    EXPECT_EQ(document["crc32"], nlohmann::ordered_json({{"image", crc}, {"without_header", nullptr}}));
    EXPECT_EQ(document["sides"], nlohmann::ordered_json::array());
    EXPECT_EQ(document["summary"]["sides"], 0);
    EXPECT_EQ(document["summary"]["files"], 0);
    ASSERT_EQ(document["findings"].size(), 1u);
    EXPECT_EQ(document["findings"][0]["code"], "no-side");
  }
}

// A side whose letter is no printable ASCII character is placed by its
// byte's value in the lines and in the document's places alike, its dump
// files' names with that byte as \x and two digits: every line is
// printable ASCII.
TEST(Findings, ASidesLetterThatIsNoPrintableCharacterShowsAsItsValue) {
  const struct {
    int side;
    std::string letter;
    nlohmann::ordered_json json_letter;
  } cases[] = {
      {0, "a", "a"},      {30, "0x7f", 0x7f}, {33, "0x82", 0x82},
      {159, "0x00", 0},   {191, "0x20", 0x20}, {192, "!", "!"},
  };
  std::vector<fixture::side> sides(193);
  for (const auto& c : cases) {
    fixture::side& s = sides[static_cast<std::size_t>(c.side)];
    s = quiet({numbered_file(0, 0x200), numbered_file(1, 10)});
    s.files[0].ram = 0xdf00;
    s.files[1].data_code = 0x07;
    s.rest = {0x55};
  }
  const bytes image = fixture::image(sides, true);
  const disk::image model = disk::decode(image, true);
  const auto found = check::findings_of(model, path_rules::this_system);
  std::string lines;
  for (const auto& f : found) lines += check::finding_line("game.fds", &model, f);
  for (const char ch : lines) ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << static_cast<int>(ch);
  const auto document = check::catalogue("game.fds", &model, image, found, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    const std::string place = "side " + c.letter;
    const auto name = [&](int n) {
      const std::string letter = c.letter.size() == 1 ? c.letter : "\\x" + c.letter.substr(2);
      return text::format("%02X.dk", n) + letter;
    };
    EXPECT_NE(lines.find("game.fds: " + place + ", file 1 (" + name(0) + "): warning: its data end at e0ff, past dfff, "
                         "the end of the memory it loads into [past-memory]\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("game.fds: " + place + ", file 2 (" + name(1) + "): error: its data block's code is 07, not "
                         "04: the BIOS stops with error 25 reading " + name(1) + " [block-code]\n"),
              std::string::npos);
    EXPECT_NE(lines.find("game.fds: " + place + ": note: the side holds 1 more byte after its files, from "),
              std::string::npos);
    std::vector<std::string> places;
    for (const auto& f : document["findings"]) {
      if (f["side"] == c.side + 1) {
        places.push_back(f["place"]);
        EXPECT_EQ(f["letter"], c.json_letter);
      }
    }
    EXPECT_TRUE(std::find(places.begin(), places.end(), place) != places.end());
    EXPECT_TRUE(std::find(places.begin(), places.end(), place + ", file 2 (" + name(1) + ")") != places.end());
    EXPECT_EQ(document["sides"][static_cast<std::size_t>(c.side)]["letter"], c.json_letter);
  }
}

}  // namespace
