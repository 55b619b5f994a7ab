// A merge compared with the image its folder was split from, in memory:
// the patch it writes, applied by the tests' own reader, gives the new
// image; its lines; and the originals it refuses before the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <variant>

#include "check/findings.h"
#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "platform/path_rules.h"
#include "tests/bps_reader.h"
#include "tests/generated_image.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"
#include "shared/text.h"

namespace {

using fixture::numbered_file;
using fixture::pattern;
using fixture::edited;
using fixture::side;
using fixture::with_files;

// Two sides as a game has them: a licence screen, a program, its
// characters, banks in the disk system's RAM, a hidden overlay; on side b
// a level.
std::vector<side> game_sides() {
  // An index into files is not a file's number: index 3 is number 03, but index 4 is number 05,
  // whose dump file is 05.dka. The tests below edit by index, so a file inserted or moved here
  // changes which file they edit.
  side a;
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x2000, 2)},
      {0x02, 0x02, "CHR     ", 0x0000, 1, pattern(0x2000, 3)},
      {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)},
      {0x05, 0x05, "BANK2   ", 0xd000, 0, pattern(0x800, 5)},
      {0x07, 0x07, "OVL     ", 0x7000, 0, pattern(0x400, 6)},
  };
  // The last file in the list, OVL, is left out of the side's count: five files are counted, six
  // are held.
  a.hidden = 1;
  a.boot_file = 0x02;
  side b;
  b.side_number = 1;
  b.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, pattern(1024, 7)},
  };
  return {a, b};
}

// The settings of a merge compared with `name`.
program::settings from(const std::string& name) {
  program::settings settings;
  settings.from = program::given_name{name, name};
  return settings;
}

enum class form { with_header, without_header, qd };

bytes image_of(const std::vector<side>& sides, form f) {
  return f == form::qd ? fixture::qd_image(sides) : fixture::image(sides, f == form::with_header);
}

// What a run leaves behind, copied out before the memory file system goes. An empty output may
// mean that no image was written; a patch that was not written stays nullopt.
struct merged {
  int status = 0;
  std::string console;
  bytes original;
  bytes output;
  std::optional<bytes> patch;
};

// Splits the original in memory, makes the folder hold the edited disk
// (its list, with a header line when asked or as the original had one,
// and its dump files), and merges it compared with the original.
merged edit_and_merge(const std::vector<side>& sides, form original_form, const std::vector<side>& edited,
                      const std::string& output, std::optional<bool> list_header = std::nullopt) {
  files::memory_file_system fs;
  const std::string name = original_form == form::qd ? "game.qd" : "game.fds";
  merged m;
  m.original = image_of(sides, original_form);
  fs.contents[name] = m.original;
  console::memory_console carve_con(name + "\n");
  EXPECT_EQ(carve::run(fs, carve_con), 0) << carve_con.output;
  for (auto it = fs.contents.begin(); it != fs.contents.end();) {
    it = file_names::is_dump_file_name(it->first) ? fs.contents.erase(it) : std::next(it);
  }
  fs.contents["filelist.txt"] = fixture::expected_list(edited, list_header.value_or(original_form == form::with_header));
  for (std::size_t s = 0; s < edited.size(); ++s) {
    for (const auto& file : edited[s].files) {
      fs.contents[file_names::dump_file_name(file.number, disk::side_letter(static_cast<int>(s)))] = file.data;
    }
  }
  console::memory_console con(output + "\n");
  m.status = weave::run(fs, con, from(name));
  m.console = con.output;
  if (fs.contents.count(output)) m.output = fs.contents.at(output);
  const std::string patch = output.substr(0, output.rfind('.')) + ".bps";
  if (fs.contents.count(patch)) m.patch = fs.contents.at(patch);
  EXPECT_EQ(fs.contents.at(name), m.original) << "the original stays";
  return m;
}

// The original with the patch applied, or a recorded failure and no bytes. apply_bps answers with
// the bytes or with a string that says why not; the string is looked for first, as std::get throws
// on the wrong alternative.
bytes patched(const merged& m) {
  if (!m.patch) {
    ADD_FAILURE() << "no patch";
    return {};
  }
  const auto result = fixture::apply_bps(m.original, *m.patch);
  if (const auto* why = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *why;
    return {};
  }
  return std::get<bytes>(result);
}

// New bytes at the end, found nowhere in the original.
bytes appended(bytes data, std::size_t n, std::uint8_t seed) {
  const bytes more = fixture::noise(n, seed);
  data.insert(data.end(), more.begin(), more.end());
  return data;
}

// The second file's size follows the side, 100 bytes on side 0 and 200 on side 100, so
// neighbouring sides are not copies of each other. The 255-side case edits file 0 of side 100, so
// that side's letter must be one that names dump files.
std::vector<side> many_sides(int count) {
  std::vector<side> sides;
  for (int s = 0; s < count; ++s) {
    // Sides whose letters name no dump file hold no file.
    side one = file_names::side_letter_names_files(disk::side_letter(s))
                   ? with_files({numbered_file(0, 200), numbered_file(1, 100 + static_cast<std::size_t>(s))})
                   : side{};
    // The number alternates between 0 and 1, as the two faces of each disk do.
    one.side_number = static_cast<std::uint8_t>(s & 1);
    sides.push_back(one);
  }
  return sides;
}

// Each case splits an image of sides in original_form, edits it to now and merges it into
// output_form. The new image is checked against one built directly from now, then the patched
// original against the new image, so a patch that faithfully gives a wrong image still fails the
// case.
TEST(MergeFromOriginal, PatchAppliedToTheOriginalGivesTheNewImage) {
  const std::vector<side> game = game_sides();
  const struct {
    const char* name;
    std::vector<side> sides;
    form original_form;
    std::vector<side> now;
    std::string output;
    form output_form;
  } cases[] = {
      {"unchanged", game, form::with_header, game, "new.fds", form::with_header},
      {"one file grown", game, form::with_header,
       edited(game, [](auto& s) { s[0].files[3].data = appended(s[0].files[3].data, 104, 9); }), "new.fds",
       form::with_header},
      {"one file shrunk", game, form::with_header, edited(game, [](auto& s) { s[0].files[1].data.resize(0x1f00); }),
       "new.fds", form::with_header},
      {"a same-size edit", game, form::with_header,
       edited(game, [](auto& s) { std::fill_n(s[0].files[1].data.begin() + 100, 212, 0x41); }), "new.fds",
       form::with_header},
      {"a new file", game, form::with_header,
       edited(game, [](auto& s) { s[1].files.push_back({0x0b, 0x0b, "LEVEL2  ", 0x6000, 0, pattern(500, 8)}); }),
       "new.fds", form::with_header},
      {"a file removed", game, form::with_header, edited(game, [](auto& s) { s[0].files.erase(s[0].files.begin() + 4); }),
       "new.fds", form::with_header},
      {"header fields", game, form::with_header,
       edited(game,
              [](auto& s) {
                // Only header fields change in this case, no data and no size. The name keeps its
                // eight characters, hence the blank after BANKONE.
                s[0].files[3].id = 0x13;
                s[0].files[3].name = "BANKONE ";
                s[0].files[3].ram = 0xc100;
                s[1].version = 1;
              }),
       "new.fds", form::with_header},
      {"QD in", game, form::qd, edited(game, [](auto& s) { s[0].files[3].data = appended(s[0].files[3].data, 104, 9); }),
       "new.fds", form::without_header},
      {"QD out", game, form::with_header,
       edited(game, [](auto& s) { s[0].files[3].data = appended(s[0].files[3].data, 104, 9); }), "new.qd", form::qd},
      {"QD in and out", game, form::qd, edited(game, [](auto& s) { s[1].files[1].data[5] ^= 0xff; }), "new.qd",
       form::qd},
      {"without header", game, form::without_header,
       edited(game, [](auto& s) { s[0].files[1].data = appended(s[0].files[1].data, 30, 2); }), "new.fds",
       form::without_header},
      {"255 sides", many_sides(255), form::with_header,
       edited(many_sides(255), [](auto& s) { s[100].files[0].data = appended(s[100].files[0].data, 104, 3); }),
       "new.fds", form::with_header},
  };
  for (const auto& c : cases) {
    const merged m = edit_and_merge(c.sides, c.original_form, c.now, c.output);
    EXPECT_EQ(m.status, 0) << c.name << "\n" << m.console;
    EXPECT_EQ(m.output, image_of(c.now, c.output_form)) << c.name;
    EXPECT_EQ(patched(m), m.output) << c.name;
  }
}

// Real disks' shapes, split and merged back unchanged, boot as they did:
// no line of their power-on, whatever their counts, hidden files, rests
// and forms.
TEST(MergeFromOriginal, AnUnchangedDiskGetsNoPowerOnLine) {
  std::vector<std::pair<std::vector<side>, form>> disks = {
      {game_sides(), form::with_header}, {fixture::sample_sides(), form::with_header},
      {fixture::game_sides(), form::qd}, {{fixture::count_above_files_side()}, form::without_header}};
  for (std::uint32_t n = 0; n < 60; ++n) {
    bytes input(200);
    std::uint32_t state = n * 2654435761u + 1;
    for (auto& b : input) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    const auto generated = fixture::generate_image(input);
    if (generated.sides.empty()) continue;
    disks.emplace_back(generated.sides, generated.image_header ? form::with_header : form::without_header);
  }
  for (std::size_t d = 0; d < disks.size(); ++d) {
    const auto& [sides, original_form] = disks[d];
    const merged m = edit_and_merge(sides, original_form, sides, "new.fds");
    EXPECT_NE(m.console.find("The new image holds the same files as "), std::string::npos) << d << m.console;
    EXPECT_EQ(m.console.find("power-on"), std::string::npos) << d << m.console;
    EXPECT_EQ(m.console.find("licence"), std::string::npos) << d << m.console;
  }
}

// A damaged disk split and merged back with its folder as the split left
// it: the power-on of the image written is judged as that of the
// original, both read from their bytes. Where both are the same bytes,
// both stop alike and no line tells it; where the merge wrote a code
// anew, the line says what the check of the written image says.
TEST(MergeFromOriginal, PowerOnOfAnImageAsTheCheckOfItsBytesJudgesIt) {
  const auto game = game_sides();
  const auto boots_since = [](int error) {
    return text::format("Side a now boots at power-on: 00.dka (KYODAKU-) loads the licence data at 2800-28df, where "
                        "game.fds stops with error %d.\n",
                        error);
  };
  const struct {
    const char* name;
    std::vector<side> sides;
    form original_form;
    std::string power_on_line;
    bool written_as_original;
    bool written_has_block_code;
  } cases[] = {
      {"a counted file's header code broken", edited(game, [](auto& s) { s[0].files[3].header_code = 0x13; }),
       form::with_header, "", true, true},
      {"the same in a QD image", edited(game, [](auto& s) { s[0].files[3].header_code = 0x13; }), form::qd, "", true,
       true},
      {"a counted file's data code 07", edited(game, [](auto& s) { s[0].files[3].data_code = 0x07; }),
       form::with_header, boots_since(25), false, false},
      {"the file amount block's code 09", edited(game, [](auto& s) { s[0].file_amount_code = 0x09; }),
       form::with_header, boots_since(23), false, false},
      {"the disk information block's code 05", edited(game, [](auto& s) { s[0].disk_info_code = 0x05; }),
       form::with_header, boots_since(22), false, false},
      {"the hidden file's data code 07", edited(game, [](auto& s) { s[0].files[5].data_code = 0x07; }),
       form::with_header, "", false, false},
  };
  for (const auto& c : cases) {
    files::memory_file_system fs;
    const std::string name = c.original_form == form::qd ? "game.qd" : "game.fds";
    const bytes original = image_of(c.sides, c.original_form);
    fs.contents[name] = original;
    console::memory_console carve_con(name + "\n");
    EXPECT_EQ(carve::run(fs, carve_con), 0) << c.name << carve_con.output;
    const std::string output = c.original_form == form::qd ? "new.qd" : "new.fds";
    console::memory_console con(output + "\n");
    EXPECT_EQ(weave::run(fs, con, from(name)), 0) << c.name << con.output;
    const std::string& lines = con.output;
    std::string told;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      const std::string line = lines.substr(at, end + 1 - at);
      if (line.find("power-on") != std::string::npos) told += line;
      at = end + 1;
    }
    EXPECT_EQ(told, c.power_on_line) << c.name << "\n" << lines;
    const bytes& written = fs.contents[output];
    EXPECT_EQ(written == original, c.written_as_original) << c.name;
    const disk::image model = disk::decode(written, disk::splitter_sees_image_header(written.at(0)));
    const auto found = check::findings_of(model, path_rules::this_system);
    const bool block_code = std::any_of(found.begin(), found.end(), [](const auto& f) { return f.code == "block-code"; });
    EXPECT_EQ(block_code, c.written_has_block_code) << c.name;
  }
}

// The bounds show that the patch copies from the original instead of carrying the image. It has to
// bring the 104 appended bytes, so it is larger than that; BANK1 alone has 4096 bytes, more than
// ten times the upper bound of 400.
TEST(MergeFromOriginal, PatchHoldsOnlyWhatTheEditChanged) {
  const std::vector<side> game = game_sides();
  const merged same = edit_and_merge(game, form::with_header, game, "new.fds");
  ASSERT_TRUE(same.patch);
  EXPECT_LT(same.patch->size(), 100u);
  const merged grown = edit_and_merge(
      game, form::with_header, edited(game, [](auto& s) { s[0].files[3].data = appended(s[0].files[3].data, 104, 9); }),
      "new.fds");
  ASSERT_TRUE(grown.patch);
  EXPECT_LT(grown.patch->size(), 400u);
  EXPECT_GT(grown.patch->size(), 104u);
}

// An original that cannot be compared with stops the run before anything
// is written or the list is read; an output, or its patch, that would
// replace the original under any of its names, before the walk.
TEST(MergeFromOriginal, OriginalRefusedBeforeTheWalk) {
  const std::string banner = fixture::weave_banner;
  // The first five cases fail on the original itself and show no banner; the other four have a
  // usable original and fail after the banner, on the output's name. In the last one nothing
  // stands at game.fds, but the patch beside it would be game.bps, which is the original.
  const struct {
    const char* name;
    std::function<void(files::memory_file_system&)> setup;
    std::string from;
    std::string output;
    std::string console;
  } cases[] = {
      {"missing", [](auto&) {}, "gone.fds", "new.fds",
       "ERROR! Cannot open gone.fds, the image to compare with.\n Correct spelling?\n"},
      {"a folder", [](auto& fs) { fs.folders.insert("roms"); }, "roms", "new.fds",
       "ERROR! roms, the image to compare with, is a folder.\n"},
      {"unreadable", [](auto& fs) { fs.unreadable.insert("game.fds"); }, "game.fds", "new.fds",
       "ERROR! Cannot read game.fds, the image to compare with.\n Is it readable?\n"},
      {"no disk", [](auto& fs) { fs.contents["notes.txt"] = fixture::to_bytes("Some notes about the game.\n"); },
       "notes.txt", "new.fds",
       "ERROR! notes.txt, the image to compare with, holds no disk: no side begins with a disk information "
       "block.\n"},
      {"empty", [](auto& fs) { fs.contents["empty.fds"] = {}; }, "empty.fds", "new.fds",
       "ERROR! empty.fds, the image to compare with, holds no disk: no side begins with a disk information "
       "block.\n"},
      {"the output itself", [](auto&) {}, "game.fds", "game.fds",
       banner + "ERROR! The new image cannot be named game.fds:\n it would replace game.fds, the image it "
                "is compared with.\n"},
      {"the output in another spelling", [](auto&) {}, "game.fds", "./game.fds",
       banner + "ERROR! The new image cannot be named ./game.fds:\n it would replace game.fds, the "
                "image it is compared with.\n"},
      {"the output through a link", [](auto& fs) { fs.links["link.fds"] = "game.fds"; }, "game.fds", "link.fds",
       banner + "ERROR! The new image cannot be named link.fds:\n it would replace game.fds, the image "
                "it is compared with.\n"},
      {"the patch's name", [](auto& fs) { fs.contents["game.bps"] = fs.contents.at("game.fds"); fs.contents.erase("game.fds"); },
       "game.bps", "game.fds",
       banner + "ERROR! The patch cannot be named game.bps:\n it would replace game.bps, the image it is "
                "compared with.\n"},
  };
  for (const auto& c : cases) {
    files::memory_file_system fs;
    fs.contents["game.fds"] = fixture::image(game_sides(), true);
    console::memory_console carve_con("game.fds\n");
    ASSERT_EQ(carve::run(fs, carve_con), 0);
    // This runs after the split, which needs game.fds: one case makes that image unreadable and
    // another moves it to a different name.
    c.setup(fs);
    const auto before = fs.contents;
    console::memory_console con(c.output + "\n");
    // The split has already touched filelist.txt; without this, the check below would count that
    // access as the merge's.
    fs.touched.clear();
    EXPECT_EQ(weave::run(fs, con, from(c.from)), 1) << c.name;
    EXPECT_EQ(con.output, c.console + fixture::pause_text) << c.name;
    EXPECT_EQ(fs.contents, before) << c.name;
    // An original that cannot be read stops the run before the list is.
    if (c.output == "new.fds") {
      // The cases with another output name fail only once that name is known, so this is not asked
      // of them.
      EXPECT_EQ(fs.touched.count("filelist.txt"), 0u) << c.name;
    }
  }
}

// The list's [SIZE] updated to the new sizes, as a careful translator
// does, hides nothing: the sizes and warnings compare with the original.
TEST(MergeFromOriginal, SizesAndWarningsCompareWithTheOriginalNotTheList) {
  const auto game = game_sides();
  const merged m = edit_and_merge(game, form::with_header, edited(game, [](auto& s) {
                                    s[0].files[4].data = appended(s[0].files[4].data, 0x900, 9);
                                    std::fill_n(s[1].files[1].data.begin(), 10, 0);
                                  }),
                                  "new.fds");
  EXPECT_EQ(m.status, 0);
  const std::string lines = m.console.substr(fixture::weave_banner.size());
  EXPECT_EQ(lines.substr(0, lines.find("Patch ")),
            "Side a, 05.dka: 4352 bytes, 2304 more than in game.fds; loaded at d000-e0ff.\n"
            "WARNING! 05.dka now ends at e0ff, past dfff, the end of the memory it loads into.\n"
            "Side a: 39260 bytes free.\n"
            "Side b, 0A.dkb: 1024 bytes, changed in 10 of them since game.fds.\nSide b: 64160 bytes free.\n");
}

}  // namespace

namespace {

using fixture::noise;
using fixture::script_text;

// Tiles of 16 bytes, each one of a few that all the disk's tiles share,
// as a game's characters repeat.
bytes tiles(std::size_t count, std::uint32_t seed) {
  const bytes kinds = noise(16 * 4, 0x711e);
  std::mt19937 random(seed);
  bytes data;
  for (std::size_t t = 0; t < count; ++t) {
    const auto kind = kinds.begin() + static_cast<std::ptrdiff_t>(16 * (random() % 4));
    data.insert(data.end(), kind, kind + 16);
  }
  return data;
}

// A disk as a translator meets it: a licence screen, a program, 15 KB of
// script, tiles, a bank, files a loader leaves empty, a hidden file after
// the counted ones; on side b a level and data after the files.
std::vector<side> script_disk() {
  side a;
  a.boot_file = 0x01;
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, noise(0x2000, 1)},
      {0x02, 0x02, "SCRIPT  ", 0x8000, 0, script_text(15000, 2)},
      {0x03, 0x03, "CHR     ", 0x0000, 1, tiles(0x200, 3)},
      {0x04, 0x04, "BANK    ", 0xc000, 0, noise(0x1000, 4)},
      {0x06, 0x06, "BG      ", 0x1000, 1, tiles(0x100, 4)},
  };
  for (std::uint8_t n = 0x10; n < 0x30; ++n) a.files.push_back({n, n, "EMPTY   ", 0x6000, 0, {}});
  a.files.push_back({0x30, 0x30, "OVL     ", 0x7000, 0, noise(0x400, 5)});
  a.hidden = 1;
  side b;
  b.side_number = 1;
  b.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x0a, 0x0a, "LEVEL1  ", 0x6000, 0, noise(0x1000, 6)},
  };
  b.rest = noise(300, 7);
  return {a, b};
}

// `count` bytes of the data from `at` on replaced by `text`.
void replace(bytes& data, std::size_t at, std::size_t count, const std::string& text) {
  const auto where = data.begin() + static_cast<std::ptrdiff_t>(at);
  data.erase(where, where + static_cast<std::ptrdiff_t>(count));
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
}

bytes& script(std::vector<side>& s) { return s[0].files[2].data; }
bytes& bank(std::vector<side>& s) { return s[0].files[4].data; }

// The blocks of the disk, each of which a QD image follows with a CRC.
int blocks_of(const std::vector<side>& sides) {
  int blocks = 0;
  for (const side& s : sides) blocks += 2 + 2 * static_cast<int>(s.files.size());
  return blocks;
}

std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The CRC32s of an image as the patch's line gives them.
std::string crcs_of(const bytes& image, bool header) {
  std::string text = "CRC32 " + hex32(fixture::crc32_of(image));
  if (header) text += "; " + hex32(fixture::crc32_of(bytes(image.begin() + 16, image.end()))) + " without its header";
  return text;
}

// Each kind of edit gives a patch that the tests' own reader applies to
// the original to give the new image, and that holds little more than the
// bytes the edit brought: `brought` of them, and per stretch where the
// old bytes stand elsewhere (`moves`) a few bytes to say where.
TEST(MergeFromOriginal, PatchOfEachEditKindHoldsOnlyWhatItBrought) {
  const std::vector<side> disk = script_disk();
  const struct {
    const char* name;
    std::vector<side> now;
    std::size_t brought;
    std::size_t moves;
  } cases[] = {
      {"unchanged, with many empty files", disk, 0, 0},
      {"a same-size edit", edited(disk, [](auto& s) { replace(script(s), 5000, 10, "GOOD NIGHT"); }), 10, 2},
      {"text longer at the start of a file", edited(disk, [](auto& s) { replace(script(s), 0, 0, "OH, "); }), 4, 2},
      {"text shorter in the middle", edited(disk, [](auto& s) { replace(script(s), 7000, 12, "A DOG "); }), 6, 2},
      {"text longer at the end", edited(disk, [](auto& s) { replace(script(s), 15000, 0, " THE END"); }), 8, 2},
      {"three text edits, one 5 bytes shorter", edited(disk,
                                                        [](auto& s) {
                                                          replace(script(s), 1200, 6, "BRAVE!");
                                                          replace(script(s), 6000, 13, "GO WEST!");
                                                          replace(script(s), 11000, 4, "SEEK");
                                                        }),
       20, 6},
      {"text edits close together, of other lengths", edited(disk,
                                                               [](auto& s) {
                                                                 replace(script(s), 9000, 4, "GREAT ");
                                                                 replace(script(s), 9030, 5, "NO");
                                                                 replace(script(s), 9060, 0, "OH!");
                                                               }),
       11, 6},
      {"a file grown and edited in one", edited(disk,
                                                 [](auto& s) {
                                                   const bytes more = noise(100, 9);
                                                   bank(s).insert(bank(s).begin() + 500, more.begin(), more.end());
                                                   bank(s)[100] ^= 0xff;
                                                   bank(s)[900] ^= 0xff;
                                                 }),
       102, 6},
      {"a file moved to another side", edited(disk,
                                               [](auto& s) {
                                                 fixture::disk_file moved = s[0].files[4];
                                                 s[0].files.erase(s[0].files.begin() + 4);
                                                 moved.number = moved.id = 0x0b;
                                                 s[1].files.push_back(moved);
                                               }),
       2, 6},
      {"tiles moved to another side", edited(disk,
                                              [](auto& s) {
                                                fixture::disk_file moved = s[0].files[5];
                                                s[0].files.erase(s[0].files.begin() + 5);
                                                s[1].files.push_back(moved);
                                              }),
       0, 6},
      {"two files swapped", edited(disk, [](auto& s) { std::swap(s[0].files[1], s[0].files[3]); }), 0, 6},
      {"two files' data swapped", edited(disk, [](auto& s) { std::swap(s[0].files[1].data, s[0].files[3].data); }),
       0, 6},
      {"part of a file copied into a new one", edited(disk,
                                                       [](auto& s) {
                                                         bytes data(s[0].files[1].data.begin() + 1000,
                                                                    s[0].files[1].data.begin() + 3000);
                                                         replace(data, 1000, 0, "NEW");
                                                         s[1].files.push_back({0x0b, 0x0b, "LEVEL2  ", 0x6000, 0, data});
                                                       }),
       16 + 3, 6},
      {"a file added and one removed", edited(disk,
                                               [](auto& s) {
                                                 s[0].files.erase(s[0].files.begin() + 4);
                                                 s[1].files.push_back({0x0b, 0x0b, "LEVEL2  ", 0x6000, 0, noise(700, 8)});
                                               }),
       700 + 16, 6},
      {"the ID and a letter of each empty file's name", edited(disk,
                                                                [](auto& s) {
                                                                  for (auto& f : s[0].files) {
                                                                    if (!f.data.empty()) continue;
                                                                    f.id = static_cast<std::uint8_t>(f.id + 0x80);
                                                                    f.name[7] = 'V';
                                                                  }
                                                                }),
       2 * 32, 32},
      {"header fields", edited(disk,
                               [](auto& s) {
                                 s[0].files[4].id = 0x14;
                                 s[0].files[4].name = "BANKONE ";
                                 s[0].files[4].ram = 0xc100;
                                 s[1].version = 1;
                               }),
       11, 6},
  };
  for (const auto& c : cases) {
    const merged m = edit_and_merge(disk, form::with_header, c.now, "new.fds");
    EXPECT_EQ(m.status, 0) << c.name << "\n" << m.console;
    EXPECT_EQ(patched(m), m.output) << c.name;
    ASSERT_TRUE(m.patch) << c.name;
    EXPECT_LE(m.patch->size(), 30 + c.brought + 6 * c.moves) << c.name;
  }
}

// From and to every form: the headers, the QD CRCs and the side sizes are
// layout, the files' bytes are copied as between images of one form. The
// patch's line gives both CRC32s of an image with a header, one of an
// image without, whichever form the other has.
TEST(MergeFromOriginal, PatchBetweenAnyTwoFormsCopiesTheFiles) {
  const std::vector<side> disk = script_disk();
  const std::vector<side> now = edited(disk, [](auto& s) { replace(script(s), 5000, 4, "DOOR"); });
  const auto blocks = static_cast<std::size_t>(blocks_of(disk));
  const struct {
    form from;
    form to;
  } pairs[] = {
      {form::with_header, form::with_header},    {form::with_header, form::without_header},
      {form::with_header, form::qd},             {form::without_header, form::with_header},
      {form::without_header, form::without_header}, {form::without_header, form::qd},
      {form::qd, form::with_header},             {form::qd, form::without_header},
      {form::qd, form::qd},
  };
  for (const auto& p : pairs) {
    const std::string output = p.to == form::qd ? "new.qd" : "new.fds";
    const std::string original = p.from == form::qd ? "game.qd" : "game.fds";
    const auto named = [](form f) {
      return f == form::qd ? "QD" : f == form::with_header ? "with header" : "without header";
    };
    const std::string name = std::string(named(p.from)) + " to " + named(p.to);
    const merged m = edit_and_merge(disk, p.from, now, output, p.to == form::with_header);
    EXPECT_EQ(m.status, 0) << name << "\n" << m.console;
    EXPECT_EQ(m.output, image_of(now, p.to)) << name;
    EXPECT_EQ(patched(m), m.output) << name;
    ASSERT_TRUE(m.patch) << name;
    // Each block's CRC is new in a QD image made from a plain one; a
    // block stands elsewhere wherever the two forms differ in CRCs.
    const bool crcs_differ = (p.from == form::qd) != (p.to == form::qd);
    const std::size_t brought = 4 + (p.to == form::with_header && p.from != form::with_header ? 16 : 0) +
                                (p.to == form::qd && p.from != form::qd ? 2 * blocks : 0);
    const std::size_t moves = 2 + (crcs_differ ? blocks : 1);
    EXPECT_LE(m.patch->size(), 30 + brought + 4 * moves) << name;
    const std::string line = "Patch new.bps: " + std::to_string(m.patch->size()) + " bytes, from " + original + " (" +
                             crcs_of(m.original, p.from == form::with_header) + ") to " + output + " (" +
                             crcs_of(m.output, p.to == form::with_header) + ").\n";
    EXPECT_NE(m.console.find(line), std::string::npos) << name << "\n" << m.console << "\n" << line;
  }
}

}  // namespace

namespace {

// A QD image of 255 sides is the largest original taken: its patch
// applies; a byte more is refused before the list is read.
TEST(MergeFromOriginal, QdOriginalOf255SidesIsTheLargestTaken) {
  const std::vector<side> sides = many_sides(255);
  ASSERT_EQ(fixture::qd_image(sides).size(), disk::largest_image);
  const std::vector<side> now =
      edited(sides, [](auto& s) { s[200].files[1].data = appended(s[200].files[1].data, 104, 3); });
  const merged m = edit_and_merge(sides, form::qd, now, "new.qd");
  EXPECT_EQ(m.status, 0) << m.console.substr(0, 2000);
  EXPECT_EQ(m.output, fixture::qd_image(now));
  EXPECT_EQ(patched(m), m.output);
  ASSERT_TRUE(m.patch);
  EXPECT_LE(m.patch->size(), 30u + 104 + 6 * 4);

  files::memory_file_system fs;
  fs.contents["game.qd"] = fixture::qd_image(sides);
  console::memory_console carve_con("game.qd\n");
  ASSERT_EQ(carve::run(fs, carve_con), 0);
  fs.contents["game.qd"].push_back(0);
  const auto before = fs.contents;
  fs.touched.clear();
  console::memory_console con("new.qd\n");
  EXPECT_EQ(weave::run(fs, con, from("game.qd")), 1);
  EXPECT_EQ(con.output, "ERROR! game.qd, the image to compare with, is larger than an image of 255 sides.\n" +
                            std::string(fixture::pause_text));
  EXPECT_EQ(fs.contents, before);
  EXPECT_EQ(fs.touched.count("filelist.txt"), 0u);
}

}  // namespace
