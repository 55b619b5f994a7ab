// Every field of the side record and the file record at its edge values,
// split and merged: the list is checked byte for byte against the list
// format, and the new image against the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/generated_image.h"
#include "tests/image_builder.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"
#include "shared/file_names.h"

namespace {

using fixture::side;

// A one-digit field keeps the first digit of a value of 16 or more.
std::uint8_t one_digit(std::uint8_t value) { return value < 16 ? value : static_cast<std::uint8_t>(value >> 4); }

struct field_case {
  const char* name;
  std::function<void(side&, std::uint8_t)> set;
  bool one_digit = false;
};

std::vector<field_case> field_cases() {
  const auto all = [](auto& array, std::uint8_t v) { array.fill(v); };
  return {
      {"maker", [](side& s, std::uint8_t v) { s.maker = v; }},
      {"disk name", [](side& s, std::uint8_t v) { s.disk_name = std::string(4, static_cast<char>(v)); }},
      {"version", [](side& s, std::uint8_t v) { s.version = v; }},
      {"side number", [](side& s, std::uint8_t v) { s.side_number = v; }, true},
      {"disk number", [](side& s, std::uint8_t v) { s.disk_number = v; }, true},
      {"error 9", [](side& s, std::uint8_t v) { s.error_9 = v; }},
      {"error 10", [](side& s, std::uint8_t v) { s.error_10 = v; }},
      {"boot file", [](side& s, std::uint8_t v) { s.boot_file = v; }},
      {"unknown 5", [=](side& s, std::uint8_t v) { all(s.unknown_5, v); }},
      {"release", [=](side& s, std::uint8_t v) { all(s.release, v); }},
      {"created", [=](side& s, std::uint8_t v) { all(s.created, v); }},
      {"unknown 19", [=](side& s, std::uint8_t v) { all(s.unknown_19, v); }},
      {"file number", [](side& s, std::uint8_t v) { s.files[0].number = v; }},
      {"file ID", [](side& s, std::uint8_t v) { s.files[0].id = v; }},
      {"file name", [](side& s, std::uint8_t v) { s.files[0].name = std::string(8, static_cast<char>(v)); }},
      {"RAM address", [](side& s, std::uint8_t v) { s.files[0].ram = static_cast<std::uint16_t>(v << 8 | v); }},
      // Both bytes of the size, the high one kept low enough for the side.
      {"size", [](side& s, std::uint8_t v) { s.files[0].data = fixture::pattern(std::min(v, std::uint8_t{0xF0}) * 256u + v, 9); }},
      {"type", [](side& s, std::uint8_t v) { s.files[0].type = v; }, true},
  };
}

TEST(RoundTrip, EveryFieldAtItsEdgeValuesComesBack) {
  for (const field_case& c : field_cases()) {
    std::vector<std::uint8_t> values{0x00, 0x0F, 0x10, 0xFF};
    if (c.one_digit) values.insert(values.end(), {0x13, 0x1A});
    for (const std::uint8_t value : values) {
      for (const bool image_header : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(value) + (image_header ? " with header" : ""));
        side s = fixture::with_files({fixture::numbered_file(0x20, 10), fixture::numbered_file(0x21, 5)});
        c.set(s, value);
        const std::vector<side> sides{s, fixture::with_files({fixture::numbered_file(0x22, 7)})};

        files::memory_file_system fs;
        fs.contents["game.fds"] = fixture::image(sides, image_header);
        console::memory_console carve_con("game.fds\n");
        ASSERT_EQ(carve::run(fs, carve_con), 0);
        EXPECT_EQ(fs.contents.at("filelist.txt"), fixture::expected_list(sides, image_header));

        console::memory_console weave_con("new.fds\n");
        ASSERT_EQ(weave::run(fs, weave_con), 0) << weave_con.output;
        side merged = s;
        if (c.one_digit) c.set(merged, one_digit(value));
        EXPECT_EQ(fs.contents.at("new.fds"), fixture::image({merged, sides[1]}, image_header));
      }
    }
  }
}

// Splits `image`, checks each dump file and rest file against the sides
// (whose rest is that of the form they were first built in), and merges
// the split into `output`, which is returned.
bytes split_and_merge(const bytes& image, const std::string& input, const std::string& output,
                      const std::vector<side>& sides, const disk::side_form& first_form) {
  files::memory_file_system fs;
  fs.contents[input] = image;
  console::memory_console carve_con(input + "\n");
  EXPECT_EQ(carve::run(fs, carve_con), 0) << carve_con.output;
  EXPECT_EQ(carve_con.output.find("CRC of"), std::string::npos) << carve_con.output;
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const side& s = sides[k];
    const char letter = disk::side_letter(static_cast<int>(k));
    const bytes rest = s.expected_rest(first_form);
    const std::string rest_name = file_names::rest_file_name(letter);
    if (rest.empty()) {
      EXPECT_EQ(fs.contents.count(rest_name), 0u) << rest_name;
    } else {
      EXPECT_TRUE(fs.contents.count(rest_name) && fs.contents.at(rest_name) == rest) << rest_name;
    }
    if (s.counted() == 0) continue;
    for (const auto& f : s.files) {
      EXPECT_TRUE(fs.contents.at(file_names::dump_file_name(f.number, letter)) == f.data) << int{f.number};
    }
  }
  console::memory_console weave_con(output + "\n");
  EXPECT_EQ(weave::run(fs, weave_con), 0) << weave_con.output;
  return fs.contents.count(output) ? fs.contents.at(output) : bytes{};
}

// Generated images of every shape (counts below, at and above their files,
// 0 with blocks after it, hidden files in and out of turn, data after the
// files, also where it begins with a file header block's code whose file
// would run past the side) come back byte for byte in both forms and through each other, and
// each dump file holds its file's data. An image header does not pass
// through a QD image, which has none.
TEST(RoundTrip, GeneratedImagesOfEveryShapeComeBack) {
  int counts_above = 0, hidden_sides = 0, rests = 0, counts_of_zero = 0, header_rests = 0;
  for (std::uint32_t n = 0; n < 400; ++n) {
    bytes input(200);
    std::uint32_t state = n * 2654435761u + 1;
    for (auto& b : input) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    const auto generated = fixture::generate_image(input);
    const auto& sides = generated.sides;
    SCOPED_TRACE(n);
    bool any_count_of_zero = false;
    for (const side& s : sides) {
      counts_above += s.counted() > static_cast<int>(s.files.size());
      hidden_sides += s.hidden > 0;
      rests += !s.rest.empty();
      header_rests += !s.rest.empty() && s.rest.front() == disk::file_header_block_code;
      const bool zero = s.counted() == 0 && !s.files.empty();
      counts_of_zero += zero;
      any_count_of_zero = any_count_of_zero || zero;
    }
    const bytes fds = fixture::image(sides, generated.image_header);
    const bytes plain = fixture::image(sides, false);
    const bytes qd = fixture::qd_image(sides);

    ASSERT_TRUE(split_and_merge(fds, "game.fds", "new.fds", sides, disk::fds_form) == fds);
    // A QD image of no side would be an empty file, which is no image.
    if (sides.empty()) continue;
    ASSERT_TRUE(split_and_merge(qd, "game.qd", "new.qd", sides, disk::qd_form) == qd);

    const bytes fds_as_qd = split_and_merge(fds, "game.fds", "new.qd", sides, disk::fds_form);
    // A side whose count is 0 keeps its plain blocks as its rest.
    if (!any_count_of_zero) {
      ASSERT_TRUE(fds_as_qd == qd);
    }
    ASSERT_TRUE(split_and_merge(fds_as_qd, "game.qd", "new.fds", sides, disk::fds_form) == plain);

    const bytes qd_as_fds = split_and_merge(qd, "game.qd", "new.FDS", sides, disk::qd_form);
    if (!any_count_of_zero) {
      ASSERT_TRUE(qd_as_fds == plain);
    }
    ASSERT_TRUE(split_and_merge(qd_as_fds, "game.fds", "new.QD", sides, disk::qd_form) == qd);
  }
  EXPECT_GT(counts_above, 50);
  EXPECT_GT(hidden_sides, 50);
  EXPECT_GT(rests, 50);
  EXPECT_GT(counts_of_zero, 10);
  EXPECT_GT(header_rests, 10);
}

}  // namespace
