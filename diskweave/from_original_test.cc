// A merge compared with the image its folder was split from, in memory:
// the patch it writes, applied by the tests' own reader, gives the new
// image; its lines; and the originals it refuses before the walk.
#include <gtest/gtest.h>

#include <variant>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "platform/path_rules.h"
#include "tests/bps_reader.h"
#include "tests/generated_image.h"
#include "tests/console_texts.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"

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
  side a;
  a.files = {
      {0x00, 0x00, "KYODAKU-", 0x2800, 2, pattern(0xe0, 1)},
      {0x01, 0x01, "MAIN    ", 0x6000, 0, pattern(0x2000, 2)},
      {0x02, 0x02, "CHR     ", 0x0000, 1, pattern(0x2000, 3)},
      {0x03, 0x03, "BANK1   ", 0xc000, 0, pattern(0x1000, 4)},
      {0x05, 0x05, "BANK2   ", 0xd000, 0, pattern(0x800, 5)},
      {0x07, 0x07, "OVL     ", 0x7000, 0, pattern(0x400, 6)},
  };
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

struct merged {
  int status = 0;
  std::string console;
  bytes original;
  bytes output;
  std::optional<bytes> patch;
};

// Splits the original in memory, makes the folder hold the edited disk
// (its list and its dump files), and merges it compared with the original.
merged edit_and_merge(const std::vector<side>& sides, form original_form, const std::vector<side>& edited,
                      const std::string& output) {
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
  fs.contents["filelist.txt"] = fixture::expected_list(edited, original_form == form::with_header);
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

bytes appended(bytes data, std::size_t n, std::uint8_t seed) {
  const bytes more = pattern(n, seed);
  data.insert(data.end(), more.begin(), more.end());
  return data;
}

std::vector<side> many_sides(int count) {
  std::vector<side> sides;
  for (int s = 0; s < count; ++s) {
    // Sides whose letters name no dump file hold no file.
    side one = file_names::side_letter_names_files(disk::side_letter(s))
                   ? with_files({numbered_file(0, 200), numbered_file(1, 100 + static_cast<std::size_t>(s))})
                   : side{};
    one.side_number = static_cast<std::uint8_t>(s & 1);
    sides.push_back(one);
  }
  return sides;
}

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
    c.setup(fs);
    const auto before = fs.contents;
    console::memory_console con(c.output + "\n");
    fs.touched.clear();
    EXPECT_EQ(weave::run(fs, con, from(c.from)), 1) << c.name;
    EXPECT_EQ(con.output, c.console + fixture::pause_text) << c.name;
    EXPECT_EQ(fs.contents, before) << c.name;
    // An original that cannot be read stops the run before the list is.
    if (c.output == "new.fds") {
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
