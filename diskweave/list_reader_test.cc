// The list room both ways: a disk's list as the split writes it, read back
// with its dump and rest files into the disk it came from.
#include "diskweave/list_reader.h"

#include <gtest/gtest.h>

#include "shared/file_names.h"
#include "shared/list_writer.h"
#include "tests/generated_image.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"

namespace {

using fixture::side;

// The folder a split of the disk leaves: its list, a dump file for each
// file and a rest file for each side with a rest.
files::memory_file_system folder_of(const disk::image& model) {
  // Keys are the names the reader will ask for, built from a file's number and its side's letter:
  // number 1 on side a becomes 01.dka. Two files of one number on a side would share a key, and
  // the later data would replace the earlier.
  files::memory_file_system fs;
  fs.contents[std::string(list::file_name)] = list::list_of(model).data;
  for (std::size_t k = 0; k < model.sides.size(); ++k) {
    const char letter = disk::side_letter(static_cast<int>(k));
    for (const disk::disk_file& f : model.sides[k].files) fs.contents[file_names::dump_file_name(f.number(), letter)] = f.data;
    // A side without a rest gets no rest file, so the reader has to take that absence as an empty
    // rest and not as a stop.
    if (!model.sides[k].rest.empty()) fs.contents[file_names::rest_file_name(letter)] = model.sides[k].rest;
  }
  return fs;
}

// One disk to take round. `header` and `qd` exclude each other in the shapes below, because the
// test builds a QD image without looking at `header` but still hands `header` to the decoder.
struct shape {
  const char* name;
  std::vector<side> sides;
  bool header = false;
  bool qd = false;
};

std::vector<shape> real_disk_shapes() {
  // Number 7 stands before number 2, so the order has to come from the list and not from the
  // numbers; the last file is empty and must still come back as a file.
  side hidden = fixture::with_files({fixture::numbered_file(0, 300), fixture::numbered_file(1, 40, 1),
                                     fixture::numbered_file(7, 12), fixture::numbered_file(2, 0)},
                                    2);
  side rest = fixture::with_files({fixture::numbered_file(0, 500), fixture::numbered_file(1, 20)});
  rest.rest = fixture::pattern(700, 0x5a);
  side counted_as_rest = fixture::with_files({fixture::numbered_file(0, 30)});
  counted_as_rest.file_count = 0;  // its file then stands as the side's rest
  side count_255 = fixture::with_files({fixture::numbered_file(0, 30)});
  count_255.file_count = 255;
  side empty;
  std::vector<side> many;
  // Letters run from a to z for the first 26 sides, so the last four of the thirty test what
  // follows z in file names.
  for (int i = 0; i < 30; ++i) many.push_back(fixture::with_files({fixture::numbered_file(static_cast<std::uint8_t>(i), 9)}));
  std::vector<shape> shapes = {
      {"a count above the files", {fixture::count_above_files_side()}, true},
      {"a count of 255 on one file", {count_255}, false},
      {"hidden files, one out of turn", {hidden}, true},
      {"a rest after the files", {rest, hidden}, false},
      {"a count of 0 before data", {counted_as_rest}, true},
      {"a side of no file", {empty, rest}, false},
      {"thirty sides, past the letter z", many, true},
      {"the sample", fixture::sample_sides(), true},
      {"a game", fixture::game_sides(), false},
      {"QD: a count above the files and a rest", {fixture::count_above_files_side(), rest}, false, true},
      {"QD: hidden files", {hidden, counted_as_rest}, false, true},
  };
  // The pattern depends on the seed alone, so a failing shape comes back on the next run. Seeds 3,
  // 6, 9 and 12 make QD disks, the other eight plain ones.
  for (std::uint8_t seed = 1; seed <= 12; ++seed) {
    const bytes random = fixture::pattern(400, seed);
    const fixture::generated_image g = fixture::generate_image(random);
    const bool qd = seed % 3 == 0;
    // The generator may ask for an image header; a QD shape drops it.
    shapes.push_back({"generated", g.sides, g.image_header && !qd, qd});
  }
  return shapes;
}

TEST(ListRoom, TheListOfADiskReadsBackIntoThatDisk) {
  for (const shape& s : real_disk_shapes()) {
    SCOPED_TRACE(s.name);
    const bytes image = s.qd ? fixture::qd_image(s.sides) : fixture::image(s.sides, s.header);
    const disk::image model = disk::decode(image, s.header);
    files::memory_file_system fs = folder_of(model);
    const bytes list = fs.contents.at(std::string(list::file_name));
    // The list is first held against one the fixture builds from the sides. Without this, a
    // mistake made alike by the list's writer and its reader would cancel out in the round trip.
    EXPECT_EQ(list, fixture::expected_list(s.sides, s.header)) << "the list is the one the format gives";

    runs::read_set read;
    weave::disk_of_list back;
    const auto why = weave::read_disk_of_list(fs, list, s.qd, read, back);
    // A set `why` is a stop. The streamed message is evaluated just when the assertion fails, so
    // `why` is not dereferenced while empty.
    ASSERT_FALSE(why) << why->message;
    EXPECT_EQ(back.disk.form, model.form);
    // Encoding in the form read back compares the whole disk by its bytes; the loop below then
    // shows which side or file differs.
    EXPECT_EQ(disk::encode(back.disk, back.disk.form), image) << "the disk read back is the image's";
    // ASSERT and not EXPECT, here and for the file counts: the loops index both disks by the
    // model's sizes and would run past a shorter one.
    ASSERT_EQ(back.disk.sides.size(), model.sides.size());
    for (std::size_t k = 0; k < model.sides.size(); ++k) {
      SCOPED_TRACE(k);
      const disk::side& was = model.sides[k];
      const disk::side& now = back.disk.sides[k];
      EXPECT_EQ(now.blocks, was.blocks);
      EXPECT_EQ(now.rest, was.rest);
      ASSERT_EQ(now.files.size(), was.files.size());
      for (std::size_t i = 0; i < was.files.size(); ++i) {
        EXPECT_EQ(now.files[i].header, was.files[i].header);
        EXPECT_EQ(now.files[i].data, was.files[i].data);
        EXPECT_EQ(now.files[i].hidden, was.files[i].hidden);
        // No dump file was edited, so the size recorded in the list is still the size of the data.
        EXPECT_EQ(back.sizes_at_split[k][i], static_cast<std::int64_t>(was.files[i].data.size()));
      }
    }
    EXPECT_TRUE(back.sides_left_out.empty());
    EXPECT_EQ(list::list_of(back.disk).data, list) << "and its list is the same list again";
  }
}

// Where the list room stops, it says why as the merge words it, and gives
// back no image.
TEST(ListRoom, AStopIsAValueWordedAsTheMergeSaysIt) {
  const disk::image model = disk::decode(fixture::image(fixture::sample_sides(), true), true);
  const struct {
    const char* name;
    std::function<void(files::memory_file_system&)> edit;
    // The beginning of the message. The test compares just this many characters, so further lines
    // may follow, as with a rest that does not fit.
    std::string message;
  } cases[] = {
      {"a dump file removed", [](auto& fs) { fs.contents.erase("01.dka"); }, "ERROR! Cannot open file 01.dka!.\n"},
      {"a dump file unreadable", [](auto& fs) { fs.unreadable.insert("01.dka"); },
       "ERROR! Cannot open file 01.dka!.\n The file is there but cannot be read.\n"},
      {"a rest file of more than a side", [](auto& fs) { fs.contents["REST.dkb"] = bytes(65500, 1); },
       "ERROR! REST.dkb does not fit on side b: a side holds 65500 bytes.\n"},
      {"the list cut inside a record", [](auto& fs) { fs.contents["filelist.txt"].resize(300); },
       "ERROR! filelist.txt ends too early.\n Is the list complete?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh folder, so one edit can't reach the next case.
    files::memory_file_system fs = folder_of(model);
    c.edit(fs);
    runs::read_set read;
    weave::disk_of_list back;
    // The list is taken from the folder after the edit; taken before it, the case that cuts the
    // list to 300 bytes would hand over the whole list.
    const auto why = weave::read_disk_of_list(fs, fs.contents.at("filelist.txt"), false, read, back);
    ASSERT_TRUE(why);
    EXPECT_EQ(why->message.substr(0, c.message.size()), c.message);
  }
}

}  // namespace
