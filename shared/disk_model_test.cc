// The disk model against images built from their sides: decoding then
// encoding gives each image back, in its form and through the other, and
// what the reading finds stands where the image's bytes put it.
#include "shared/disk_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "tests/image_builder.h"

namespace {

using disk::image_form;
using fixture::numbered_file;
using fixture::with_files;

// The tests below run their cases over this list. The form is settled by the caller for
// with_header alone; the two forms without a header both go to decode with the same argument, so
// running both checks that decode tells them apart.
constexpr std::array all_forms{image_form::with_header, image_form::without_header, image_form::qd};

// Text for SCOPED_TRACE, so that a failure inside the nested loops says which form it was in. The
// return after the switch is reached just by a value that is none of the three enumerators.
const char* form_name(image_form form) {
  switch (form) {
    case image_form::with_header: return "with header";
    case image_form::without_header: return "without header";
    case image_form::qd: return "QD";
  }
  return "";
}

// This is the one thing decode is told about an image's form. For without_header and qd it is
// false both times, and decode has to find out from the bytes which of the two it was given.
bool has_header(image_form form) { return form == image_form::with_header; }
// Where the first side starts.
std::int64_t base(image_form form) { return has_header(form) ? disk::image_header_size : 0; }

// Builds the image with the fixture's own writer, not with disk::encode, so that the bytes encode
// gives are compared with bytes it had no part in. A QD image has no header, hence the separate
// function without a header flag.
bytes image_in(const std::vector<fixture::side>& sides, image_form form) {
  return form == image_form::qd ? fixture::qd_image(sides) : fixture::image(sides, has_header(form));
}

// Whole images are too long to print: say where they part.
testing::AssertionResult same_bytes(const bytes& got, const bytes& want) {
  // Equal vectors end here, so below this line either a byte or the length differs. The
  // four-iterator mismatch stops at the end of the shorter one and cannot read past it.
  if (got == want) return testing::AssertionSuccess();
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  auto failure = testing::AssertionFailure() << got.size() << " bytes against " << want.size();
  // Where one vector is the beginning of the other there is no differing byte to read: one
  // iterator is at its end, and the two lengths already printed tell the difference. The bytes are
  // widened to int to print as numbers and not as characters.
  if (g != got.end() && w != want.end()) {
    failure << ", first difference at " << (g - got.begin()) << ": " << int{*g} << " against " << int{*w};
  }
  return failure;
}

// Takes the side by value, so the side passed in stays as it was and can be used again in other
// cases of a table. The same holds for the two helpers after it.
fixture::side with_rest(fixture::side s, bytes rest) {
  s.rest = std::move(rest);
  return s;
}

// Sets the count written in the side without touching its files, which lets a case claim more
// files than the side holds, or 0 over files that are there.
fixture::side with_count(fixture::side s, int count) {
  s.file_count = count;
  return s;
}

fixture::disk_file named(fixture::disk_file f, const std::string& name) {
  f.name = name;
  return f;
}

// A side whose blocks take the whole of a plain side; its last file is
// hidden, so the byte after it is read: the next side's first, or the end.
fixture::side full_side() {
  // With 58 bytes of side header and 17 of blocks for each file, the second file gets 65500 - 58 -
  // 34 - 1000 = 64408 bytes: 58 + 1017 + 64425 = 65500. The last argument makes one file hidden,
  // so the side counts 1 and the second file is found by its header block's code.
  return with_files({numbered_file(0, 1000), numbered_file(1, disk::side_size - 58 - 2 * 17 - 1000)}, 1);
}

// The same for a QD side; in a plain side it would not fit.
fixture::side full_qd_side() {
  // Here the second file has 65536 - 62 - 42 - 1000 = 64432 bytes. Written plain, the same files
  // would take 58 + 1017 + 64449 = 65524 bytes, 24 more than a plain side has, so shapes that use
  // this side are marked qd_only.
  return with_files({numbered_file(0, 1000), numbered_file(1, disk::qd_side_size - 62 - 2 * 21 - 1000)}, 1);
}

// A side with one file and data after it up to the plain side's last byte.
fixture::side rest_to_side_end() {
  // The file ends at 58 + 17 + 300 = 375, which leaves 65125 bytes of data. In a QD side the same
  // data start at 383 and end at 65508, so they fit there too, with 28 zero bytes after them.
  fixture::side s = with_files({numbered_file(0, 300)});
  s.rest = fixture::pattern(static_cast<std::size_t>(disk::side_size - s.used()), 9);
  // A first byte of 3 would be taken for the header block of a hidden file, and a last byte of 0
  // for the side's zero fill. Fixing both makes the whole pattern come back as the rest, whatever
  // the pattern holds at its two ends.
  s.rest.front() = 0x77;
  s.rest.back() = 0xEE;
  return s;
}

// One list of sides that three tests turn into images. The flags narrow the forms a shape is tried
// in: qd_only for sides too long for a plain side, across_forms for the test that encodes one form
// into the other.
struct shape {
  const char* name;
  std::vector<fixture::side> sides;
  // The same model in both forms: false where the rest holds a file's
  // blocks, which stay in the form they were written in.
  bool across_forms = true;
  bool qd_only = false;
};

// A rest put after files here starts with a byte other than 3 and ends with one other than 0, or
// it would be read as a hidden file or lose its end. A new shape with a rest has to keep to this,
// or be tested for what then happens, as the decode tests further down do.
std::vector<shape> shapes() {
  return {
      {"no side", {}},
      {"a side with no file", {fixture::side{}}},
      {"the sample's two sides: a hidden file, a file of size 0", fixture::sample_sides()},
      {"a count above the files", {fixture::count_above_files_side()}},
      {"a count above the files, then data", {with_rest(fixture::count_above_files_side(), {0x55, 0, 0x66})}},
      {"hidden files, then data",
       {with_rest(with_files({numbered_file(0, 40), numbered_file(1, 0), numbered_file(2, 8)}, 2),
                  {0x12, 0x50, 0x52, 0x4f})}},
      {"files of size 0 only", {with_files({numbered_file(0, 0), numbered_file(1, 0), numbered_file(2, 0)}, 1)}},
      {"a count of 0 over files",
       {with_count(with_files({numbered_file(0, 20), numbered_file(1, 0), numbered_file(2, 5)}), 0)},
       false},
      {"a full side, then more sides",
       {full_side(), fixture::count_above_files_side(), with_rest(fixture::side{}, {9, 8, 7})}},
      {"a full side last", {fixture::side{}, full_side()}},
      {"data up to the side's last byte, then a side", {rest_to_side_end(), fixture::side{}}},
      {"a full QD side, then a side with hidden files",
       {full_qd_side(), with_files({numbered_file(0, 3), numbered_file(1, 4)}, 1)},
       true,
       true},
  };
}

// A shape that is qd_only must not be built as a plain image: its blocks would run over the side's
// end, and the sides after it would not start where decode looks for them.
std::vector<image_form> forms_of(const shape& c) {
  if (c.qd_only) return {image_form::qd};
  return {all_forms.begin(), all_forms.end()};
}

TEST(DiskModel, ImagesOfRealDiskShapesEncodeBackByteForByte) {
  for (const shape& c : shapes()) {
    for (const image_form form : forms_of(c)) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      const bytes image = image_in(c.sides, form);
      // The default decode copies the files' data into the model, so the model can be encoded
      // without the image. The next test takes the other way, where the data stay in the image.
      const disk::image model = disk::decode(image, has_header(form));
      // An image of no side is empty in both forms without a header.
      if (!c.sides.empty()) {
        EXPECT_EQ(model.form, form);
      }
      // The model's size is the length of the whole image, with the image header if there is one,
      // and not the sum of what the blocks take.
      EXPECT_EQ(model.size, static_cast<std::int64_t>(image.size()));
      // Stops this shape if the sides are miscounted: the comparison of the encoded bytes would
      // then fail too, and say less about why.
      ASSERT_EQ(model.sides.size(), c.sides.size());
      EXPECT_TRUE(same_bytes(disk::encode(model, form), image));
    }
  }
}

// Files' data left in the image's bytes are the data a copy holds, and
// encode the same image; a file that runs past the image's end keeps a
// copy, its bytes there read as 0xFF.
TEST(DiskModel, DataLeftInTheImageAreThoseOfACopy) {
  for (const shape& c : shapes()) {
    for (const image_form form : forms_of(c)) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      const bytes image = image_in(c.sides, form);
      const disk::image copied = disk::decode(image, has_header(form));
      // In this mode the files refer to the bytes of `image`, so `image` has to live as long as
      // `left` is used, here to the end of the loop's body, the encoding included.
      const disk::image left = disk::decode(image, has_header(form), disk::file_data::left_in_image);
      ASSERT_EQ(left.sides.size(), copied.sides.size());
      for (std::size_t s = 0; s < left.sides.size(); ++s) {
        ASSERT_EQ(left.sides[s].files.size(), copied.sides[s].files.size());
        for (std::size_t f = 0; f < left.sides[s].files.size(); ++f) {
          const disk::disk_file& file = left.sides[s].files[f];
          // A file that lies wholly in the image leaves its own vector empty; contents() is then
          // the way to its bytes. Code that reads `data` directly would see a file of no bytes in
          // a model decoded this way.
          EXPECT_TRUE(file.data.empty());
          EXPECT_TRUE(std::ranges::equal(file.contents(), copied.sides[s].files[f].data));
        }
      }
      EXPECT_TRUE(same_bytes(disk::encode(left, form), image));
    }
  }
  bytes cut = fixture::image({with_files({numbered_file(0, 40), numbered_file(1, 30)})}, false);
  // Keeps 58 + 57 + 17 + 10 = 142 bytes: the first file whole, the second file's header and data
  // block code, and 10 of its 30 data bytes. So the first file can stay in the image, while the
  // second has 20 bytes that are not there to refer to.
  cut.resize(58 + fixture::file_bytes(40) + 17 + 10);
  const disk::image left = disk::decode(cut, false, disk::file_data::left_in_image);
  ASSERT_EQ(left.sides.at(0).files.size(), 2u);
  EXPECT_TRUE(left.sides[0].files[0].data.empty());
  const bytes& kept = left.sides[0].files[1].data;
  // The copy has the length the size field names, not the 10 bytes held, and from byte 10 on it is
  // filled with 0xFF.
  ASSERT_EQ(kept.size(), 30u);
  EXPECT_TRUE(std::all_of(kept.begin() + 10, kept.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(DiskModel, PlainAndQdImagesOfTheSameSidesEncodeIntoEachOther) {
  for (const shape& c : shapes()) {
    // Two kinds are left out: shapes whose rest holds file blocks, since a rest is written back as
    // it stands, with or without CRCs as it was read; and shapes that do not fit a plain side.
    if (!c.across_forms || c.qd_only) continue;
    const bytes qd = fixture::qd_image(c.sides);
    for (const image_form plain_form : {image_form::with_header, image_form::without_header}) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(plain_form));
      const bytes plain = image_in(c.sides, plain_form);
      // A QD image has a CRC after each block and longer sides, and a plain image has neither.
      // Going to QD, encode must work the CRCs out; going back, it must leave them off and put
      // each side at a multiple of 65500.
      EXPECT_TRUE(same_bytes(disk::encode(disk::decode(plain, has_header(plain_form)), image_form::qd), qd));
      EXPECT_TRUE(same_bytes(disk::encode(disk::decode(qd, false), plain_form), plain));
    }
  }
}

// Compares a file read with the one the image was built from. It asks for data held in the model
// and for nothing past the image's end, so it suits files that lie whole in an image decoded with
// copies; for a cut file or one left in the image it would fail.
void expect_file(const disk::disk_file& got, const fixture::disk_file& want) {
  EXPECT_EQ(got.header[0], disk::file_header_block_code);
  EXPECT_EQ(got.number(), want.number);
  EXPECT_EQ(got.id(), want.id);
  EXPECT_EQ(std::string(got.name().begin(), got.name().end()), want.name);
  EXPECT_EQ(got.load_address(), want.ram);
  // The size field as the header block holds it is checked apart from the data, since the length
  // of the data alone would not show a field that was read wrong.
  EXPECT_EQ(got.size_field(), want.data.size());
  EXPECT_EQ(got.type(), want.type);
  EXPECT_TRUE(same_bytes(got.data, want.data));
  EXPECT_EQ(got.bytes_past_end, 0);
}

// The counted and hidden files of a side, in its order, where each block
// starts: the first file header at 58 (62 in a QD side), each file 17
// bytes and its size further (21 in a QD side).
struct hidden_case {
  // The vectors run in step, one entry for each file decode is to return. Empty ones mean that no
  // file is to be read, even though the built side has some.
  const char* name;
  fixture::side side;
  std::vector<bool> hidden;  // of each file read
  // Offsets from the side's start; the test adds the image header's 16 bytes where there is one.
  std::vector<std::int64_t> plain_at, qd_at;
};

TEST(DiskModelDecode, HiddenFilesFollowTheCountedOnesAndACountOf0HoldsNone) {
  // To follow one row: with files of 5, 0, 7 and 1 bytes the headers stand at 58, 58 + 22 = 80, 80
  // + 17 = 97 and 97 + 24 = 121. In a QD side they stand at 62, 62 + 26 = 88, 88 + 21 = 109 and
  // 109 + 28 = 137.
  const std::vector<hidden_case> cases = {
      {"no hidden file", with_files({numbered_file(0, 5), numbered_file(1, 0)}), {false, false}, {58, 80}, {62, 88}},
      {"one counted file, three hidden",
       with_files({numbered_file(0, 5), numbered_file(1, 0), numbered_file(2, 7), numbered_file(3, 1)}, 3),
       {false, true, true, true},
       {58, 80, 97, 121},
       {62, 88, 109, 137}},
      {"the sample's first side", fixture::sample_sides()[0],
       {false, false, false, false, true},
       {58, 299, 4412, 6477, 6494},
       {62, 307, 4424, 6493, 6514}},
      {"a count of 0 over a file header block", with_count(with_files({numbered_file(0, 5)}), 0), {}, {}, {}},
      {"a count of 0 over hidden ones", with_files({numbered_file(0, 5), numbered_file(1, 2)}, 2), {}, {}, {}},
  };
  for (const hidden_case& c : cases) {
    for (const image_form form : all_forms) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      const disk::image model = disk::decode(image_in({c.side}, form), has_header(form));
      ASSERT_EQ(model.sides.size(), 1u);
      const disk::side& s = model.sides[0];
      // Has to stop the case on failure: the loop below indexes the expected vectors and the built
      // files by the number of files read.
      ASSERT_EQ(s.files.size(), c.hidden.size());
      const auto& at = form == image_form::qd ? c.qd_at : c.plain_at;
      for (std::size_t i = 0; i < s.files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        EXPECT_EQ(s.files[i].hidden, c.hidden[i]);
        EXPECT_EQ(s.files[i].at, base(form) + at[i]);
        expect_file(s.files[i], c.side.files[i]);
      }
      // The hidden files are in the same vector as the counted ones, after them, so the number of
      // counted files held is the number of entries that are not hidden.
      EXPECT_EQ(s.counted_files_held(), std::count(c.hidden.begin(), c.hidden.end(), false));
      EXPECT_FALSE(s.counted_file_missing_at);
      if (c.hidden.empty()) {
        // A side that counts none: its files are its rest.
        const disk::side_form& layout = disk::side_form_of(form);
        EXPECT_EQ(s.file_count(), 0);
        EXPECT_EQ(s.files_end, base(form) + layout.first_file_header());
        // The byte at the files' end is a file header block's code, and still no hidden file is
        // read: the search for hidden files does not begin when the side counts none.
        EXPECT_EQ(s.byte_at_files_end, disk::file_header_block_code);
        // The rest expected depends on the form, since the uncounted files' blocks are taken as
        // they stand in the image, with their CRCs in a QD side.
        EXPECT_TRUE(same_bytes(s.rest, c.side.expected_rest(layout)));
      }
    }
  }
}

// After the files, a file header block's code whose file would end past
// the side's end (into the next side, or past the last side's end): no
// hidden file, its bytes the side's rest, so that the side comes back as
// it was. One that ends at the side's last byte is a file; a counted file
// stays one wherever it ends.
TEST(DiskModelDecode, AHiddenFileThatWouldEndPastItsSideIsNoFileButTheSidesRest) {
  // A header block of file 11, its size ffff (or `size`), as the rest.
  const auto header_rest = [](std::uint16_t size) {
    // Sixteen bytes of a header block and no data block after it. The size is stored low byte
    // first, and the last byte is not 0, so the rest ends with the block and nothing of it is lost
    // to the zero fill.
    return bytes{disk::file_header_block_code, 0x11, 0x22, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 0x70,
                 static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(size >> 8), 0x09};
  };
  // Two counted files, which end at 58 + 241 + 1017 = 1316 in a plain side and at 62 + 245 + 1021
  // = 1328 in a QD side. What each case adds after them starts there.
  const fixture::side counted = with_files({numbered_file(0, 224), numbered_file(1, 1000)});
  const fixture::side next = with_files({numbered_file(0, 10)});
  for (const image_form form : all_forms) {
    const disk::side_form& layout = disk::side_form_of(form);
    // Sizes that make one hidden file after `counted` end at the side's
    // last byte, and one byte past it.
    const std::int64_t room = layout.size - counted.used(layout) - layout.file_bytes(0);
    // `room` is 65500 - 1316 - 17 = 64167 in a plain side and 65536 - 1328 - 21 = 64187 in a QD
    // side. Both fit the 16-bit size field, and so does one more, which the next case needs.
    const auto hidden_of = [&](std::int64_t size) {
      fixture::side s = counted;
      s.files.push_back(numbered_file(2, static_cast<std::size_t>(size)));
      s.hidden = 1;
      return s;
    };
    fixture::side one_over = counted;
    // The size field names one byte too many, while the 0x44 bytes fill the side just to its end.
    // In a plain side the file's last byte would be the first of the next side; taking it as a
    // file would put a byte of that side into this one's data.
    one_over.rest = header_rest(static_cast<std::uint16_t>(room + 1));
    one_over.rest.resize(static_cast<std::size_t>(layout.size - counted.used(layout)), 0x44);
    // The first hidden file is a real one of 10 bytes and is to be read. The header block after it
    // names 0xffff bytes and ends the search, so one refused file must not undo those found before
    // it.
    fixture::side chain = hidden_of(10);
    chain.rest = header_rest(0xffff);
    const struct {
      const char* name;
      std::vector<fixture::side> sides;
      std::size_t files;  // of side a
      // Also 0 in the row that looks at the second side; the check further down then works the end
      // out from the built side.
      std::int64_t would_end;  // from side a's start; 0 for a hidden file that is one
    } cases[] = {
        {"into the next side", {with_rest(counted, header_rest(0xffff)), next}, 2,
         counted.used(layout) + layout.file_bytes(0xffff)},
        {"past the last side's end", {next, with_rest(counted, header_rest(0xffff))}, 1, 0},
        {"one byte past the side's end", {one_over, next}, 2, layout.size + 1},
        {"at the side's last byte", {hidden_of(room), next}, 3, 0},
        {"the second of two hidden", {chain, next}, 3,
         chain.used(layout) + layout.file_bytes(0xffff)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      const bytes image = image_in(c.sides, form);
      const disk::image model = disk::decode(image, has_header(form));
      ASSERT_EQ(model.sides.size(), 2u);
      // The side whose blocks are looked at: side b where side a is the
      // short one.
      const std::size_t k = c.files == 1 ? 1 : 0;
      // From here the side as built is the measure for the side as read, and k picks the same
      // place in both.
      const fixture::side& built = c.sides[k];
      const disk::side& s = model.sides[k];
      ASSERT_EQ(s.files.size(), built.files.size());
      // The hidden files that fit are compared as well as the counted ones, data included, so a
      // file ending on the side's last byte must come back whole.
      for (std::size_t i = 0; i < s.files.size(); ++i) expect_file(s.files[i], built.files[i]);
      // The refused header block is not part of the files: they end where it starts, and the rest
      // begins at that same offset.
      EXPECT_EQ(s.files_end, s.start + built.used(layout));
      EXPECT_TRUE(same_bytes(s.rest, built.expected_rest(layout)));
      // Among these cases an empty rest goes with the hidden file that ends at the side's last
      // byte; the others put a refused header block in their rest.
      if (built.rest.empty()) {
        EXPECT_FALSE(s.hidden_file_would_end);
      } else {
        EXPECT_EQ(s.byte_at_files_end, disk::file_header_block_code);
        // An image offset of the end the refused file would have had. For size 0xffff after the
        // two counted files in a plain side this is 1316 + 17 + 65535 = 66868 from the side's
        // start, past its 65500 bytes.
        EXPECT_EQ(s.hidden_file_would_end,
                  s.start + (c.would_end ? c.would_end : built.used(layout) + layout.file_bytes(0xffff)));
      }
      // The refused block and what follows it must be written back from the rest, without its size
      // field being acted on.
      EXPECT_TRUE(same_bytes(disk::encode(model, model.form), image));
    }
  }
  // A counted file whose size runs into the next side is read as a file.
  bytes image = fixture::image({counted, next}, false);
  // Both bytes of the first file's size field are set. The file then reaches to 58 + 17 + 65535 =
  // 65610, over the second counted file and 110 bytes into the next side, which is why one file is
  // read where the side counts two.
  image[58 + disk::file_size] = 0xff;
  image[58 + disk::file_size + 1] = 0xff;
  const disk::image model = disk::decode(image, false);
  ASSERT_EQ(model.sides.size(), 2u);
  ASSERT_EQ(model.sides[0].files.size(), 1u);
  EXPECT_EQ(model.sides[0].files[0].size_field(), 0xffff);
  // This field is for hidden files. A counted file that runs past its side is read as a file and
  // leaves it empty.
  EXPECT_FALSE(model.sides[0].hidden_file_would_end);
}

// A side counting more files than it holds: where the first one missing
// stands, and the byte there.
struct missing_case {
  // Offsets here are from the image's start, so the same side gives 9405 without an image header
  // and 9421 behind one. missing_at is empty where the side holds as many files as it counts,
  // while files_end has a value in both situations.
  const char* name;
  std::vector<fixture::side> sides;
  image_form form;
  std::size_t side_index;
  int files_held;
  std::optional<std::int64_t> missing_at;
  std::int64_t files_end;
  std::uint8_t byte_at_files_end;
};

TEST(DiskModelDecode, ACountAboveTheFilesEndsThemWhereAHeaderBlockIsMissing) {
  // The five files of the homebrew side take 9262 bytes of data.
  const fixture::side homebrew = fixture::count_above_files_side();
  // These two files fill the plain side to its last byte, 58 + 1017 + 64425 = 65500, and the count
  // asks for a third. Its header block would stand on the next side's first byte, or on the first
  // byte past the image.
  const fixture::side full_of_two = with_count(with_files({numbered_file(0, 1000), numbered_file(1, 64408)}), 3);
  // The homebrew side's five files end at 58 + 5 * 17 + 9262 = 9405, or at 62 + 5 * 21 + 9262 =
  // 9429 in a QD side. The byte expected there is 0 from the zero fill, the first byte of data put
  // after the files, the next side's first byte, or 0xFF past the image's end.
  const std::vector<missing_case> cases = {
      {"a homebrew side", {homebrew}, image_form::without_header, 0, 5, 9405, 9405, 0},
      {"a homebrew side, image header", {homebrew}, image_form::with_header, 0, 5, 9421, 9421, 0},
      {"a homebrew side, QD", {homebrew}, image_form::qd, 0, 5, 9429, 9429, 0},
      {"a homebrew side, then data", {with_rest(homebrew, {0x55, 0x66})}, image_form::without_header, 0, 5, 9405,
       9405, 0x55},
      {"a homebrew second side, image header", {fixture::side{}, homebrew}, image_form::with_header, 1, 5,
       16 + 65500 + 9405, 16 + 65500 + 9405, 0},
      {"a homebrew second side, QD", {fixture::side{}, homebrew}, image_form::qd, 1, 5, 65536 + 9429,
       65536 + 9429, 0},
      {"a count of 2 over no file", {with_count(fixture::side{}, 2)}, image_form::without_header, 0, 0, 58, 58, 0},
      {"a count of 2 over no file, QD", {with_count(fixture::side{}, 2)}, image_form::qd, 0, 0, 62, 62, 0},
      {"a full side, then the next side's first byte", {full_of_two, fixture::side{}}, image_form::without_header, 0,
       2, 65500, 65500, disk::disk_info_block_code},
      {"a full side last, then the end", {fixture::side{}, full_of_two}, image_form::without_header, 1, 2,
       2 * 65500, 2 * 65500, 0xFF},
      {"as many files as counted", {with_files({numbered_file(0, 10)})}, image_form::without_header, 0, 1,
       std::nullopt, 85, 0},
  };
  for (const missing_case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const disk::image model = disk::decode(image_in(c.sides, c.form), has_header(c.form));
    ASSERT_EQ(model.sides.size(), c.sides.size());
    const disk::side& s = model.sides[c.side_index];
    EXPECT_EQ(s.files.size(), static_cast<std::size_t>(c.files_held));
    // The count of files held stays what was found, not what the side claims; the two differ in
    // the cases where a counted file is missing.
    EXPECT_EQ(s.counted_files_held(), c.files_held);
    EXPECT_EQ(s.counted_file_missing_at, c.missing_at);
    EXPECT_EQ(s.files_end, c.files_end);
    EXPECT_EQ(s.byte_at_files_end, c.byte_at_files_end);
  }
}

struct rest_case {
  const char* name;
  std::vector<fixture::side> sides;
  bytes rest;  // of the first side
};

// The zeros at the end of a side's data look the same as the zeros that fill the side, so the rest
// stops at its last non-zero byte. Zeros before that byte are kept, those at its very start
// included, as with 00 FF.
TEST(DiskModelDecode, TheRestRunsFromTheFilesEndToTheSidesLastNonZeroByte) {
  const fixture::side one_file = with_files({numbered_file(0, 30)});
  // In a plain side this rest ends on byte 65499 and the next byte belongs to the next side. In a
  // QD side 28 zero bytes follow it and are dropped, so one expected rest serves for the three
  // forms.
  const fixture::side to_end = rest_to_side_end();
  const std::vector<rest_case> cases = {
      {"no rest", {one_file}, {}},
      {"one byte", {with_rest(one_file, {0x12})}, {0x12}},
      {"zero bytes inside it kept", {with_rest(one_file, {0x12, 0, 0, 0x34})}, {0x12, 0, 0, 0x34}},
      {"zero bytes at its end dropped", {with_rest(one_file, {0x12, 0x34, 0, 0})}, {0x12, 0x34}},
      {"zero bytes only", {with_rest(one_file, {0, 0, 0})}, {}},
      {"an 0xFF byte", {with_rest(one_file, {0, 0xFF})}, {0, 0xFF}},
      {"after a count above the files", {with_rest(fixture::count_above_files_side(), {0x21, 0x22})}, {0x21, 0x22}},
      {"up to the side's last byte, the next side not in it", {to_end, fixture::side{}}, to_end.rest},
      {"up to the side's last byte, the last side", {to_end}, to_end.rest},
  };
  for (const rest_case& c : cases) {
    for (const image_form form : all_forms) {
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      const disk::image model = disk::decode(image_in(c.sides, form), has_header(form));
      ASSERT_EQ(model.sides.size(), c.sides.size());
      EXPECT_TRUE(same_bytes(model.sides[0].rest, c.rest));
      // Sides after the first are blank in this table; a rest in one of them would mean that data
      // of the first side were taken over the border.
      for (std::size_t k = 1; k < model.sides.size(); ++k) EXPECT_TRUE(model.sides[k].rest.empty());
    }
  }
}

// One side cut at `held` bytes, and what is to be read of it. The offsets are from the side's
// start, so the 16 bytes of an image header are not counted in `held`.
struct cut_case {
  const char* name;
  image_form form;
  std::int64_t held;  // bytes of the side that the image holds
  disk::block_kind cut_block;  // the first block the end cuts
  std::int64_t bytes_missing;  // of that block's own bytes, its CRC's included
  bool begins_with_disk_info;
  std::uint8_t file_count;
  // The number of entries is the number of files to be read. In a QD side an entry counts the data
  // block's CRC too, so a cut just before the CRC gives 2 although the data are all there.
  std::vector<std::int64_t> files_past_end;  // of each file read
  std::optional<std::int64_t> missing_at;      // side offset
};

// Files 0 and 1, of 100 and 200 bytes: in a plain side file 0's header at
// 58 and data at 75, file 1's at 175 and 192, up to 392. In a QD side
// file 0's header at 62 and data at 81, file 1's at 183 and 202, up to
// 402, its CRC up to 404. A counted file whose header block is cut is no
// file: what stands of it is the side's rest.
TEST(DiskModelDecode, AnImageCutShortReadsEveryByteAfterItsEndAs0xFF) {
  using disk::block_kind;
  // These sizes put the block borders at the offsets the table cuts at. Changing a size moves the
  // borders after it and with them most of the later rows.
  const fixture::side side = with_files({numbered_file(0, 100), numbered_file(1, 200)});
  // Cut at 242 in a plain side, the second file's data go from 192 to 392, so 392 - 242 = 150
  // bytes are missing. Cut at 200 in a QD side, the second header block's 16 bytes are whole, but
  // one of its two CRC bytes is missing, and that is enough for it to be no file.
  const std::vector<cut_case> cases = {
      {"inside the text of the disk info block", image_form::without_header, 10, block_kind::disk_info, 46, false,
       0xFF, {}, 58},
      {"inside the disk info block, after its text", image_form::without_header, 30, block_kind::disk_info, 26, true,
       0xFF, {}, 58},
      {"at the disk info block's end", image_form::without_header, 56, block_kind::file_amount, 2, true, 0xFF, {}, 58},
      {"before the file count", image_form::with_header, 57, block_kind::file_amount, 1, true, 0xFF, {}, 58},
      {"right after the side header", image_form::without_header, 58, block_kind::file_header, 16, true, 2, {}, 58},
      {"inside a file header block", image_form::without_header, 180, block_kind::file_header, 11, true, 2, {0}, 175},
      {"at a file's end", image_form::with_header, 175, block_kind::file_header, 16, true, 2, {0}, 175},
      {"inside a file's data", image_form::with_header, 242, block_kind::file_data, 150, true, 2, {0, 150},
       std::nullopt},
      {"before a file's last byte", image_form::without_header, 391, block_kind::file_data, 1, true, 2, {0, 1},
       std::nullopt},
      {"after the disk info block's CRC", image_form::qd, 58, block_kind::file_amount, 4, true, 0xFF, {}, 62},
      {"before the file amount block's CRC", image_form::qd, 60, block_kind::file_amount, 2, true, 2, {}, 62},
      {"inside a file header block's CRC", image_form::qd, 200, block_kind::file_header, 1, true, 2, {0}, 183},
      {"inside a file's data, QD", image_form::qd, 252, block_kind::file_data, 152, true, 2, {0, 152}, std::nullopt},
      {"before a file's data block CRC", image_form::qd, 402, block_kind::file_data, 2, true, 2, {0, 2}, std::nullopt},
      {"inside a file's data block CRC", image_form::qd, 403, block_kind::file_data, 1, true, 2, {0, 1}, std::nullopt},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + form_name(c.form));
    const bytes whole = image_in({side}, c.form);
    // The header's bytes are added to the length kept, so that `held` bytes of the side remain in
    // each form.
    const bytes image(whole.begin(), whole.begin() + base(c.form) + c.held);
    const disk::image model = disk::decode(image, has_header(c.form));
    // Stops on a wrong form, since the offsets used from here on are worked out from the form of
    // the case. A QD image has to be known as one even when it ends before its file amount block.
    ASSERT_EQ(model.form, c.form);
    ASSERT_EQ(model.sides.size(), 1u);
    const disk::side& s = model.sides[0];
    ASSERT_TRUE(s.cut.has_value());
    EXPECT_EQ(s.cut->block, c.cut_block);
    EXPECT_EQ(s.cut->bytes_missing, c.bytes_missing);
    // Cut in a data block, the file is the last one read; cut in a header block, it is the one
    // that would have come next. So a cut at 242 names file 1, with two files read, and a cut at
    // 180 names file 1 too, with one read. Cuts in the side's first two blocks name no file.
    EXPECT_EQ(s.cut->file, c.cut_block == block_kind::file_header || c.cut_block == block_kind::file_data
                               ? std::optional<std::size_t>(c.cut_block == block_kind::file_data
                                                                ? c.files_past_end.size() - 1
                                                                : c.files_past_end.size())
                               : std::nullopt);
    EXPECT_EQ(s.begins_with_disk_info, c.begins_with_disk_info);
    EXPECT_EQ(s.file_count(), c.file_count);
    // The side header's bytes: as held, then 0xFF.
    const disk::side_form& layout = disk::side_form_of(c.form);
    // The model holds the side header's 58 bytes without CRCs, in the same layout for the three
    // forms. In a QD side two CRC bytes stand between the blocks, so offset 56 of the model is
    // byte 58 of the side, and offset 57 is byte 59.
    for (int offset = 0; offset < disk::file_count + 1; ++offset) {
      const std::int64_t at = offset < disk::disk_info_block_size ? offset
                              : offset == disk::disk_info_block_size ? layout.file_amount_block()
                                                                     : layout.file_count();
      const std::uint8_t want = at < c.held ? whole[static_cast<std::size_t>(base(c.form) + at)] : 0xFF;
      ASSERT_EQ(s.byte(offset), want) << "side header byte " << offset;
    }
    // A cut inside a file's data leaves no counted file missing: the header block was there to be
    // read. A cut in or before a header block does, and the place given is where that block
    // starts, even if some of its bytes are held.
    EXPECT_EQ(s.counted_file_missing_at,
              c.missing_at ? std::optional<std::int64_t>(base(c.form) + *c.missing_at) : std::nullopt);
    ASSERT_EQ(s.files.size(), c.files_past_end.size());
    for (std::size_t i = 0; i < s.files.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      const disk::disk_file& f = s.files[i];
      EXPECT_EQ(f.bytes_past_end, c.files_past_end[i]);
      for (std::size_t k = 0; k < disk::file_header_block_size; ++k) {
        const std::int64_t at = f.at - base(c.form) + static_cast<std::int64_t>(k);
        ASSERT_LT(at, c.held) << "a header byte past the end";
        ASSERT_EQ(f.header[k], whole[static_cast<std::size_t>(base(c.form) + at)]) << "header byte " << k;
      }
      // The data keep the length that the size field names, however few of them the image holds;
      // the bytes not held are 0xFF. Code that reads a cut file can index up to the size field's
      // value.
      ASSERT_EQ(f.data.size(), f.size_field());
      const std::int64_t data_at = f.at - base(c.form) + layout.file_data();
      for (std::size_t k = 0; k < f.data.size(); ++k) {
        const std::int64_t at = data_at + static_cast<std::int64_t>(k);
        ASSERT_EQ(f.data[k], at < c.held ? side.files[i].data[k] : 0xFF) << "data byte " << k;
      }
      // No CRC is read from the padding: a block cut short has none.
      if (c.form == image_form::qd && c.files_past_end[i] > 0) {
        EXPECT_FALSE(f.data_crc.has_value());
      }
    }
    // What stands of a cut header block is the side's rest, up to its
    // last byte other than 0.
    const std::int64_t files_end = s.files_end - base(c.form);
    // Where the cut falls in the side header or in a file's data, the files end at or past the
    // image's end, and the rest must be empty. The test below it also keeps assign from being
    // given a start after its end.
    bytes rest;
    if (files_end < c.held) rest.assign(image.begin() + s.files_end, image.end());
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
    EXPECT_TRUE(same_bytes(s.rest, rest));
  }
}

// `length` leaves the CRC out, so the stored CRC's two bytes are at block + length and the byte
// after.
struct crc_case {
  const char* name;
  std::int64_t block;  // image offset
  std::int64_t length;
};

// Puts the CRC checks of a model into one list, in the order of the blocks on the disk. An empty
// optional, as for a plain image or a block cut short, adds nothing, so the list's length tells
// how many CRCs were read.
std::vector<disk::crc_check> crc_checks(const disk::image& model) {
  std::vector<disk::crc_check> checks;
  const auto add = [&](const std::optional<disk::crc_check>& c) {
    if (c) checks.push_back(*c);
  };
  for (const disk::side& s : model.sides) {
    add(s.disk_info_crc);
    add(s.file_amount_crc);
    for (const disk::disk_file& f : s.files) {
      add(f.header_crc);
      add(f.data_crc);
    }
  }
  return checks;
}

// Side a: files of 100, 0 and 30 bytes, the last hidden; side b: one of 12.
std::vector<fixture::side> crc_sides() {
  return {with_files({numbered_file(0, 100), numbered_file(1, 0), numbered_file(2, 30)}, 1),
          with_files({numbered_file(5, 12)})};
}

TEST(DiskModelDecode, AQdCrcStoredWrongIsFoundAtItsBlock) {
  // The offsets follow from the sizes. The first file's header block is at 62 with its CRC at 78,
  // its data block at 80 with 101 bytes and its CRC at 181; the second file's header is at 183 and
  // its data block at 201; the hidden file's blocks are at 204 and 222.
  const std::vector<crc_case> cases = {
      {"the disk info block", 0, 56},
      {"the file amount block", 58, 2},
      {"a file header block", 62, 16},
      {"a file data block", 80, 101},
      {"the data block of a file of size 0", 201, 1},
      {"a hidden file's header block", 204, 16},
      {"a hidden file's data block", 222, 31},
      {"the second side's disk info block", 65536, 56},
      {"the second side's file data block", 65536 + 80, 13},
  };
  const bytes whole = fixture::qd_image(crc_sides());
  {
    const auto checks = crc_checks(disk::decode(whole, false));
    // Two blocks for side a's header, two for each of its three files, two for side b's header and
    // two for its one file: 12 checks. Without this number the loop after it would pass on an
    // empty list.
    EXPECT_EQ(checks.size(), 2u + 2 * 3 + 2 + 2 * 1);
    for (const auto& c : checks) EXPECT_TRUE(c.holds()) << "block at " << c.block;
  }
  for (const crc_case& c : cases) {
    // The CRC is taken over the whole block, its code included, and not over the CRC bytes behind
    // it.
    const std::uint16_t right = fixture::qd_block_crc(
        bytes(whole.begin() + c.block, whole.begin() + c.block + c.length));
    // Two wrong values: the right one with its bits inverted, which must differ from it, and 0.
    // The second could be the right one by chance for some data, so it is checked before it is
    // used.
    for (const std::uint16_t stored : {static_cast<std::uint16_t>(right ^ 0xFFFF), std::uint16_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + ", stored " + std::to_string(stored));
      ASSERT_NE(stored, right);
      bytes image = whole;
      // The stored CRC is low byte first. Just these two bytes change, so the computed value must
      // stay the right one while the stored value is the one put in.
      image[static_cast<std::size_t>(c.block + c.length)] = static_cast<std::uint8_t>(stored & 0xFF);
      image[static_cast<std::size_t>(c.block + c.length + 1)] = static_cast<std::uint8_t>(stored >> 8);
      const disk::image model = disk::decode(image, false);
      // A wrong CRC is reported and nothing more: the image is still read as QD, and the files of
      // both sides are still there.
      ASSERT_EQ(model.form, image_form::qd);
      ASSERT_EQ(model.sides.size(), 2u);
      EXPECT_EQ(model.sides[0].files.size(), 3u);
      EXPECT_EQ(model.sides[1].files.size(), 1u);
      int wrong = 0;
      for (const disk::crc_check& check : crc_checks(model)) {
        // The blocks with a right CRC must still hold, so a fault in one block is not carried to
        // its neighbours. Counting the matches also catches a block whose check is missing, which
        // the loop alone would let by.
        if (check.block != c.block) {
          EXPECT_TRUE(check.holds()) << "block at " << check.block;
          continue;
        }
        ++wrong;
        EXPECT_FALSE(check.holds());
        EXPECT_EQ(check.stored, stored);
        EXPECT_EQ(check.computed, right);
      }
      EXPECT_EQ(wrong, 1);
    }
  }
}

// The sides are the ones that give 12 checks as a QD image. Read from plain images the optionals
// are empty, which is different from a check that holds.
TEST(DiskModelDecode, APlainImageHoldsNoCrc) {
  for (const image_form form : {image_form::with_header, image_form::without_header}) {
    EXPECT_TRUE(crc_checks(disk::decode(image_in(crc_sides(), form), has_header(form))).empty()) << form_name(form);
  }
}

struct disk_info_case {
  const char* name;
  image_form form;
  std::size_t side_index;
  // The offsets used lie in the disk info block, before the first CRC, so one number serves for
  // the image and for the model's byte() in each form.
  std::int64_t offset;  // in the side
  std::uint8_t byte;
  bool begins_with_disk_info;
};

TEST(DiskModelDecode, ASideWithoutItsDiskInfoBlockIsFoundAndStillRead) {
  // The code is byte 0 and the text is bytes 1 to 14. Both ends of the text are changed in turn,
  // and byte 15 right after it, which must make no difference.
  const std::vector<disk_info_case> cases = {
      {"its code 0", image_form::without_header, 0, 0, 0, false},
      {"its code that of a file header block", image_form::with_header, 1, 0, disk::file_header_block_code, false},
      {"the text's first character", image_form::without_header, 0, 1, '+', false},
      {"the text's last character", image_form::with_header, 0, 14, 0, false},
      {"the maker code after the text", image_form::without_header, 0, 15, 0, true},
      {"its code, QD", image_form::qd, 0, 0, 0x81, false},
      {"the text, second QD side", image_form::qd, 1, 7, 'X', false},
  };
  const std::vector<fixture::side> sides = {with_files({numbered_file(0, 10), numbered_file(1, 20)}, 1),
                                            with_files({numbered_file(0, 30)})};
  for (const disk_info_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + form_name(c.form));
    bytes image = image_in(sides, c.form);
    // The image offset of the changed byte's place in side k. For the second side behind a header
    // and offset 0 it is 16 + 65500 = 65516. It is asked for both sides, so the side left alone is
    // checked at the same place.
    const auto at = [&](std::size_t k) {
      return static_cast<std::size_t>(base(c.form) + static_cast<std::int64_t>(k) * disk::side_form_of(c.form).size +
                                      c.offset);
    };
    image[at(c.side_index)] = c.byte;
    const disk::image model = disk::decode(image, has_header(c.form));
    ASSERT_EQ(model.form, c.form);
    ASSERT_EQ(model.sides.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(model.sides[k].begins_with_disk_info, k == c.side_index ? c.begins_with_disk_info : true);
      // A side that does not begin as it should is flagged, not dropped, and its files are read
      // from their usual places.
      EXPECT_EQ(model.sides[k].files.size(), sides[k].files.size());
      EXPECT_EQ(model.sides[k].byte(static_cast<int>(c.offset)), image[at(k)]);
    }
  }
}

struct starts_case {
  image_form form;
  std::array<std::int64_t, 3> starts;
  std::int64_t first_file_header;
};

TEST(DiskModelDecode, SidesStartBehindTheHeaderAtTheirFormsSize) {
  // The sides hold very different amounts of data, and the third counts more files than it has, so
  // starts taken from the end of the blocks and not from the side's size would come out wrong.
  const std::vector<fixture::side> sides = {with_files({numbered_file(0, 10)}), with_files({numbered_file(1, 20)}),
                                            fixture::count_above_files_side()};
  const std::vector<starts_case> cases = {
      {image_form::with_header, {16, 16 + 65500, 16 + 2 * 65500}, 58},
      {image_form::without_header, {0, 65500, 2 * 65500}, 58},
      {image_form::qd, {0, 65536, 2 * 65536}, 62},
  };
  for (const starts_case& c : cases) {
    SCOPED_TRACE(form_name(c.form));
    const disk::image model = disk::decode(image_in(sides, c.form), has_header(c.form));
    ASSERT_EQ(model.sides.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(model.sides[k].start, c.starts[k]);
      EXPECT_EQ(model.sides[k].files[0].at, c.starts[k] + c.first_file_header);
      // An image with its full length has no cut, not even on the side that claims more files than
      // it holds: a missing file is something other than a missing piece of the image.
      EXPECT_FALSE(model.sides[k].cut.has_value());
      expect_file(model.sides[k].files[0], sides[k].files[0]);
    }
  }
}

// An image length and the sides it should give. last_start and last_disk_info_missing mean
// something just where there is a side.
struct size_case {
  const char* name;
  bytes image;
  bool image_header;
  std::size_t sides;
  std::int64_t last_start;
  std::int64_t last_disk_info_missing;  // of a last side cut in its disk info block, its CRC's included
};

bytes plus_byte(bytes image, std::uint8_t byte) {
  image.push_back(byte);
  return image;
}

TEST(DiskModelDecode, EverySideStartTheImageHoldsAByteAtIsASide) {
  const std::vector<fixture::side> one = {with_files({numbered_file(0, 10)})};
  const bytes plain = fixture::image(one, false);
  const bytes with_header = fixture::image(one, true);
  const bytes qd = fixture::qd_image(one);
  // One byte past a whole side starts another, of which 56 - 1 = 55 bytes of the disk info block
  // are missing, or 58 - 1 = 57 with the CRC of a QD side. A side short of its last byte lost just
  // a byte of zero fill, so it counts as not cut.
  const std::vector<size_case> cases = {
      {"an empty image", {}, false, 0, 0, 0},
      {"an empty image, read as with a header", {}, true, 0, 0, 0},
      {"an image header only", fixture::image({}, true), true, 0, 0, 0},
      {"one side", plain, false, 1, 0, 0},
      {"one side but its last byte", bytes(plain.begin(), plain.end() - 1), false, 1, 0, 0},
      {"one side and one byte", plus_byte(plain, disk::disk_info_block_code), false, 2, 65500, 55},
      {"one side behind a header", with_header, true, 1, 16, 0},
      {"one side behind a header, and one byte", plus_byte(with_header, 0), true, 2, 65516, 55},
      {"one QD side", qd, false, 1, 0, 0},
      {"one QD side and one byte", plus_byte(qd, disk::disk_info_block_code), false, 2, 65536, 57},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    const disk::image model = disk::decode(c.image, c.image_header);
    ASSERT_EQ(model.sides.size(), c.sides);
    if (c.sides == 0) continue;
    const disk::side& last = model.sides.back();
    EXPECT_EQ(last.start, c.last_start);
    // The 0 stands for a side without a cut, so a cut found where none is expected fails here as
    // well.
    EXPECT_EQ(last.cut ? last.cut->bytes_missing : 0, c.last_disk_info_missing);
    if (c.sides < 2) continue;
    // A side of one byte: every field after it reads as 0xFF, its count
    // too, so its first counted file is missing.
    EXPECT_EQ(last.byte(0), c.image.back());
    // The count read as 0xFF means 255 files, none of which is there. The search ends at the first
    // one's place, 58 or 62 bytes into the side, though the image ended long before it.
    for (int offset = 1; offset <= disk::file_count; ++offset) ASSERT_EQ(last.byte(offset), 0xFF) << offset;
    EXPECT_TRUE(last.files.empty());
    EXPECT_EQ(last.counted_file_missing_at,
              last.start + disk::side_form_of(model.form).first_file_header());
    EXPECT_EQ(last.byte_at_files_end, 0xFF);
    EXPECT_TRUE(last.rest.empty());
  }
}

TEST(DiskModelDecode, TheImageHeaderIsKeptAsTheImageHoldsIt) {
  bytes image = fixture::image({with_files({numbered_file(0, 10)})}, true);
  // The header claims 9 sides over an image of one. Decode goes by the image's length, so it must
  // return one side, and keep the 9 in the header's copy.
  image[disk::image_header_side_count] = 9;
  // Fills the remaining bytes of the header with values that are not 0, so that both keeping them
  // on decode and not writing them on encode can be seen.
  for (int k = 5; k < disk::image_header_size; ++k) image[k] = static_cast<std::uint8_t>(0xA0 + k);
  const disk::image model = disk::decode(image, true);
  EXPECT_EQ(model.header, bytes(image.begin(), image.begin() + disk::image_header_size));
  ASSERT_EQ(model.sides.size(), 1u);
  // The image header written is the magic and the model's side count.
  const bytes written = disk::encode(model, image_form::with_header);
  bytes want_header(disk::image_header_size, 0);
  std::copy(disk::image_header_magic.begin(), disk::image_header_magic.end(), want_header.begin());
  want_header[disk::image_header_side_count] = 1;
  EXPECT_EQ(bytes(written.begin(), written.begin() + disk::image_header_size), want_header);

  // A model from an image without a header has an empty header, which tells it from one whose
  // header was read.
  EXPECT_TRUE(disk::decode(fixture::image({fixture::side{}}, false), false).header.empty());
  EXPECT_TRUE(disk::decode(fixture::qd_image({fixture::side{}}), false).header.empty());
}

bytes name_of(const std::string& name) { return fixture::to_bytes(name); }

struct find_case {
  const char* name;
  std::vector<fixture::side> sides;
  image_form form;
  std::size_t side_index;
  std::string file_name;
  // Empty means that no file is to be found. That is not the same as a file of size 0, which is
  // found and gives empty data.
  std::optional<bytes> data;
  std::size_t cut = 0;  // bytes dropped from the image's end
};

// The blocks of a file whose header block's code is not 3, as data after
// a side's files.
bytes file_without_its_code(const fixture::disk_file& f) {
  // The file is built in a side of its own, and the side header's 58 bytes are taken off, which
  // leaves its header block and data block in the plain form. With the code set to 0 the blocks
  // are no hidden file for decode, so find_file has to look past the files to get at them.
  fixture::side s = with_files({f});
  bytes blocks = s.blocks();
  blocks.erase(blocks.begin(), blocks.begin() + disk::fds_form.first_file_header());
  blocks[0] = 0;
  return blocks;
}

// The search goes first through the files the model has and then on into what follows them, to the
// side's end. So a file is found under a count of 0 or without its code, while a name that stands
// on another side is not.
TEST(DiskModelFindFile, AFileIsFoundByNameAmongTheSidesFilesAndPastThem) {
  const auto sample = fixture::sample_sides();
  const fixture::disk_file loose = named(numbered_file(7, 33), "LOOSE   ");
  const fixture::side count_0 =
      with_count(with_files({numbered_file(0, 20), numbered_file(1, 0), numbered_file(2, 5)}), 0);
  const fixture::side twins =
      with_files({named(numbered_file(0, 10), "TWIN    "), named(numbered_file(1, 20), "TWIN    ")});
  const fixture::side cut_short = with_files({numbered_file(0, 10), numbered_file(1, 100)});
  // The file ends at 65500 - 12 = 65488, and the twelve bytes of rest reach the side's end. Eight
  // of them, from the fourth on, are the name, at the place a header block has it. The size field
  // would be at 65501 and 65502, past the image, so it reads 0xFFFF and the data are that many
  // bytes of 0xFF.
  fixture::side near_end = with_files({numbered_file(0, disk::side_size - 12 - 58 - 17)});
  near_end.rest = {0, 0, 0, 'N', 'E', 'A', 'R', ' ', 'E', 'N', 'D', ' '};
  bytes cut_data = cut_short.files[1].data;
  // The image of this case is cut to 58 + 27 + 17 + 40 = 142 bytes, so 40 of the file's 100 bytes
  // are held and the others are expected as 0xFF.
  std::fill(cut_data.begin() + 40, cut_data.end(), 0xFF);
  // INTENDO- is what a disk info block has in bytes 3 to 10, the place of the name in a file
  // header block. Finding it would show that the search had gone over into the next side.
  const std::vector<find_case> cases = {
      {"a counted file", sample, image_form::with_header, 0, "MAIN    ", fixture::pattern(4096, 2)},
      {"a hidden file", sample, image_form::without_header, 0, "EXTRA   ", fixture::pattern(300, 5)},
      {"a file of size 0", sample, image_form::qd, 0, "BOOT    ", bytes{}},
      {"a file of the second side", sample, image_form::with_header, 1, "LEVEL1  ", fixture::pattern(8000, 6)},
      {"a file of the second side, QD", sample, image_form::qd, 1, "SPRITES ", fixture::pattern(4096, 7)},
      {"a file of another side", sample, image_form::with_header, 0, "LEVEL1  ", std::nullopt},
      {"a name differing in a filler byte", sample, image_form::without_header, 0, "MAIN   .", std::nullopt},
      {"a name in lower case", sample, image_form::without_header, 0, "main    ", std::nullopt},
      {"the first of two files of that name", {twins}, image_form::without_header, 0, "TWIN    ",
       twins.files[0].data},
      {"a file under a count of 0", {count_0}, image_form::without_header, 0, "FILE2   ", count_0.files[2].data},
      {"a file under a count of 0, QD", {count_0}, image_form::qd, 0, "FILE2   ", count_0.files[2].data},
      {"a block without its code after a count above the files",
       {with_rest(fixture::count_above_files_side(), file_without_its_code(loose))},
       image_form::with_header, 0, "LOOSE   ", loose.data},
      {"a file whose data run past the image's end", {cut_short}, image_form::without_header, 0, "FILE1   ",
       cut_data, 65500 - (58 + 27 + 17 + 40)},
      // A header block 12 bytes before the side's end, at the image's end:
      // its name within the side, its size and data past the end.
      {"a header block starting in the side's last bytes", {near_end}, image_form::without_header, 0, "NEAR END",
       bytes(0xFFFF, 0xFF)},
      // A walk past the side's end would read the next side's disk info
      // block as a file header block.
      {"the next side's disk info block after a full side", {full_side(), fixture::side{}},
       image_form::without_header, 0, "INTENDO-", std::nullopt},
      {"a name not on the side, the walk through its zero fill", {fixture::side{}, fixture::side{}},
       image_form::without_header, 0, "INTENDO-", std::nullopt},
  };
  for (const find_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + form_name(c.form));
    bytes image = image_in(c.sides, c.form);
    image.resize(image.size() - c.cut);
    const disk::image model = disk::decode(image, has_header(c.form));
    ASSERT_LT(c.side_index, model.sides.size());
    const auto found = disk::find_file(image, model, c.side_index, name_of(c.file_name));
    // Stops when the two differ, so that the comparison below does not read an empty optional.
    ASSERT_EQ(found.has_value(), c.data.has_value());
    if (found) {
      EXPECT_TRUE(same_bytes(*found, *c.data));
    }
  }
}

// A side and a file as new ones start them, every field 0: the image of
// the same side built with every field 0; the size field written is the
// data's length, whatever the header held.
TEST(DiskModelEncode, ANewSideAndFileWriteTheirCodesAndTheDatasLength) {
  // The size field is given 0x1234 while the data have 10 bytes. If encode wrote the header as it
  // stands, the image would name 4660 bytes and differ from the fixture's.
  disk::disk_file file = disk::new_file();
  file.header[disk::file_size] = 0x34;
  file.header[disk::file_size + 1] = 0x12;
  file.data = fixture::pattern(10, 4);
  disk::image model;
  model.sides = {disk::new_side(), disk::new_side()};
  // The count is a byte of the side's blocks and is set here beside the file list. Adding a file
  // to `files` does not by itself give the side a count.
  model.sides[0].blocks[disk::file_count] = 1;
  model.sides[0].files = {file};

  // The fixture's side starts with values of its own in these fields, so each is cleared to match
  // what new_side gives; the codes and the text of the disk info block stay.
  fixture::side zero;
  zero.maker = 0;
  zero.disk_name = std::string(4, '\0');
  zero.boot_file = 0;
  zero.unknown_5 = {};
  zero.release = {};
  zero.created = {};
  fixture::side with_file = zero;
  with_file.files = {{0, 0, std::string(8, '\0'), 0, 0, file.data}};
  for (const image_form form : all_forms) {
    SCOPED_TRACE(form_name(form));
    EXPECT_TRUE(same_bytes(disk::encode(model, form), image_in({with_file, zero}, form)));
  }
}

struct long_side_case {
  image_form form;
  std::int64_t next_side;  // where the side after the long one starts
  std::size_t size;
};

// The blocks must not be cut to the side's size, which would lose data without a word. The long
// side takes 58 + 17 + 65500 + 1 = 65576 bytes plain, 76 more than a side has, and the next side
// follows right after its last byte.
TEST(DiskModelEncode, ASideWhoseBlocksTakeMoreThanASideIsWrittenWhole) {
  disk::image model;
  model.sides = {disk::new_side(), disk::new_side()};
  disk::disk_file file = disk::new_file();
  file.data = fixture::pattern(65500, 4);
  model.sides[0].files = {file};
  // A single byte of rest marks the end of what the long side must write; it is looked for right
  // before the next side.
  model.sides[0].rest = {0x42};
  const std::vector<long_side_case> cases = {
      {image_form::with_header, 16 + 58 + 17 + 65500 + 1, 16 + 58 + 17 + 65500 + 1 + 65500},
      {image_form::without_header, 58 + 17 + 65500 + 1, 58 + 17 + 65500 + 1 + 65500},
      {image_form::qd, 62 + 21 + 65500 + 1, 62 + 21 + 65500 + 1 + 65536},
  };
  for (const long_side_case& c : cases) {
    SCOPED_TRACE(form_name(c.form));
    const bytes image = disk::encode(model, c.form);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image[static_cast<std::size_t>(c.next_side - 1)], 0x42);
    // The code and the 14 characters of the text, enough to show that the next side starts here
    // and not at the multiple of the side size. Decode looks for sides at those multiples, so the
    // test compares bytes and does not read the image back.
    const bytes next(image.begin() + c.next_side, image.begin() + c.next_side + 1 + 14);
    EXPECT_EQ(fixture::to_string(next), "\x01*NINTENDO-HVC*");
  }
}

struct blocks_end_case {
  const char* name;
  disk::side model;
  std::int64_t plain, qd;
};

// A model that was not read from an image: its size fields stay 0 whatever the data's length, and
// its three bytes of rest must not be counted.
disk::side side_with_data_sizes(std::initializer_list<std::size_t> sizes) {
  disk::side s = disk::new_side();
  for (const std::size_t size : sizes) {
    disk::disk_file f = disk::new_file();
    f.data = fixture::pattern(size, 3);  // its size field stays 0
    s.files.push_back(f);
  }
  s.rest = {1, 2, 3};
  return s;
}

// blocks_end measures a model in the layout it is asked for, whatever form it came from. Files of
// 10 and 300 bytes give 58 + 27 + 317 = 402 plain and 62 + 31 + 321 = 414 as QD. The full plain
// side gives 65512 as QD, with four more bytes for its header and for each of its two files.
TEST(DiskModel, BlocksEndCountsTheSideHeaderAndEachFilesBlocksNotTheRest) {
  const std::vector<blocks_end_case> cases = {
      {"no file", side_with_data_sizes({}), 58, 62},
      {"a file of size 0", side_with_data_sizes({0}), 75, 83},
      {"files by their data, not their size fields", side_with_data_sizes({10, 300}), 58 + 27 + 317, 62 + 31 + 321},
      {"a full side, decoded", disk::decode(fixture::image({full_side()}, false), false).sides[0], 65500, 65512},
      {"a count of 0 over files, decoded",
       disk::decode(fixture::image({with_count(with_files({numbered_file(0, 20)}), 0)}, false), false).sides[0], 58,
       62},
  };
  for (const blocks_end_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(disk::blocks_end(c.model, disk::fds_form), c.plain);
    EXPECT_EQ(disk::blocks_end(c.model, disk::qd_form), c.qd);
  }
}

}  // namespace

namespace {

// `damage` changes the side before the image is built from it, so the code goes through the
// fixture's writer like the rest of the block.
struct code_case {
  const char* name;
  std::function<void(fixture::side&)> damage;
  bool qd_too = true;  // a QD image is known by its file amount block's code
};

// Each block's code as the side holds it, and the same code written back:
// a damaged disk splits and merges into its own bytes.
TEST(DiskModel, EveryBlocksCodeIsKeptAsItStandsAndWrittenBack) {
  // No row changes a file header block's code: with another code there, the block would not be
  // read as a file, and there would be no code to keep in one.
  const std::vector<code_case> cases = {
      {"the disk info block's code 05", [](fixture::side& s) { s.disk_info_code = 0x05; }},
      {"the file amount block's code 09", [](fixture::side& s) { s.file_amount_code = 0x09; }, false},
      {"a counted file's data block code 07", [](fixture::side& s) { s.files[1].data_code = 0x07; }},
      {"a counted file's data block code 05", [](fixture::side& s) { s.files[0].data_code = 0x05; }},
      {"a hidden file's data block code 00", [](fixture::side& s) { s.files[2].data_code = 0x00; }},
  };
  for (const code_case& c : cases) {
    for (const image_form form : all_forms) {
      if (form == image_form::qd && !c.qd_too) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + form_name(form));
      // Files 0 and 1 are counted and file 2 is hidden, and file 1 has no data, so its data block
      // is nothing but its code. The rows change the code in each of these kinds.
      fixture::side damaged = with_files({numbered_file(0, 40), numbered_file(1, 0), numbered_file(2, 9)}, 1);
      c.damage(damaged);
      // An undamaged side goes first. It gives the damaged one a start other than 0, and its code
      // is checked at the end to see that the damage stayed on its own side.
      const bytes image = image_in({fixture::side{}, damaged}, form);
      const disk::image model = disk::decode(image, has_header(form));
      ASSERT_EQ(model.sides.size(), 2u);
      const disk::side& s = model.sides[1];
      EXPECT_EQ(s.disk_info_code(), damaged.disk_info_code);
      EXPECT_EQ(s.file_amount_code(), damaged.file_amount_code);
      // A data block with an odd code must not end the files: the hidden file after it, or with
      // it, is still read.
      ASSERT_EQ(s.files.size(), damaged.files.size());
      for (std::size_t k = 0; k < s.files.size(); ++k) {
        EXPECT_EQ(s.files[k].header_code(), damaged.files[k].header_code);
        EXPECT_EQ(s.files[k].data_code, damaged.files[k].data_code);
      }
      EXPECT_EQ(model.sides[0].disk_info_code(), disk::disk_info_block_code);
      // The codes have to be written from the model; encode putting in the usual ones would repair
      // the side without notice and give an image other than the one read.
      EXPECT_TRUE(same_bytes(disk::encode(model, form), image));
    }
  }
}

}  // namespace
