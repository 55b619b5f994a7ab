// Reading an image into the disk model, as the layout lays it out: every
// field from its position, a byte past the end as 0xFF.
#include <algorithm>

#include "shared/crc.h"
#include "shared/disk_model.h"

namespace disk {

namespace {

// A QD block's CRC, stored right after the block.
std::optional<crc_check> crc_of(const byte_view& image, std::int64_t block, std::int64_t length) {
  if (block + length + crc::size > image.size()) return std::nullopt;
  return crc_check{.block = block,
          .stored = image.le16(block + length),
          .computed = crc::block_crc(image.run(block, length))};
}

// How far `end` lies beyond the image: 10 for an end of 110 in 100 bytes, 0 for an end of 90.
std::int64_t past_end(const byte_view& image, std::int64_t end) { return std::max<std::int64_t>(0, end - image.size()); }

class side_reader {
 public:
  side_reader(std::span<const std::uint8_t> bytes, const byte_view& image, const side_form& form,
              std::int64_t start, file_data data)
      : bytes_(bytes), image_(image), form_(form), start_(start), data_(data) {}

  side read() {
    side s;
    s.start = start_;
    const bytes info = image_.run(start_, disk_info_block_size);
    std::copy(info.begin(), info.end(), s.blocks.begin());
    s.blocks[disk_info_block_size] = image_.at(start_ + form_.file_amount_block());
    s.blocks[file_count] = image_.at(start_ + form_.file_count());
    s.begins_with_disk_info = info[0] == disk_info_block_code &&
                              as_text(info, 1, nintendo_text.size()) == nintendo_text;
    // Each block's own bytes, its CRC's in a QD side: the disk info block
    // ends where the file amount block begins.
    if (const std::int64_t missing = past_end(image_, start_ + form_.file_amount_block()); missing > 0) {
      s.cut = cut_block{block_kind::disk_info, std::nullopt, std::min<std::int64_t>(missing, form_.file_amount_block())};
    } else if (const std::int64_t amount = past_end(image_, start_ + form_.first_file_header()); amount > 0) {
      s.cut = cut_block{block_kind::file_amount, std::nullopt, amount};
    }
    if (form_.has_crcs()) {
      s.disk_info_crc = crc_of(image_, start_, disk_info_block_size);
      s.file_amount_crc = crc_of(image_, start_ + form_.file_amount_block(), file_amount_block_size);
    }
    read_files(s);
    read_rest(s);
    return s;
  }

 private:
  disk_file read_file(std::int64_t at, bool hidden) const {
    disk_file f;
    f.at = at;
    f.hidden = hidden;
    const bytes header = image_.run(at, file_header_block_size);
    std::copy(header.begin(), header.end(), f.header.begin());
    const std::int64_t size = f.size_field();
    f.data_code = image_.at(at + form_.file_data_block());
    f.bytes_past_end = past_end(image_, at + form_.file_bytes(size));
    if (data_ == file_data::left_in_image && image_.holds(at + form_.file_data() + size - 1)) {
      f.data_in_image = bytes_.subspan(static_cast<std::size_t>(at + form_.file_data()), static_cast<std::size_t>(size));
    } else {
      f.data = image_.run(at + form_.file_data(), size);
    }
    if (form_.has_crcs()) {
      f.header_crc = crc_of(image_, at, file_header_block_size);
      f.data_crc = crc_of(image_, at + form_.file_data_block(), 1 + size);
    }
    return f;
  }

  // The counted files while their header blocks' codes stand where they
  // should; then, after the last file of any kind, a hidden one wherever
  // the byte after it is that code and its blocks end within the side (no
  // file runs into the next side): else those bytes are the side's rest.
  // A side that counts none holds none.
  void read_files(side& s) const {
    std::int64_t at = start_ + form_.first_file_header();
    for (int counted = 0; counted < s.file_count(); ++counted) {
      // A header block that the image's end cuts makes no file: what
      // stands of it is the side's rest.
      const std::int64_t header_missing = past_end(image_, at + form_.file_data_block());
      if (header_missing > 0 && (!image_.holds(at) || image_.at(at) == file_header_block_code)) {
        if (!s.cut) s.cut = cut_block{block_kind::file_header, s.files.size(), header_missing};
        s.counted_file_missing_at = at;
        break;
      }
      if (image_.at(at) != file_header_block_code) {
        s.counted_file_missing_at = at;
        s.counted_file_code_broken = image_.at(at) != 0 && image_.holds(at + form_.file_data_block()) &&
                                     image_.at(at + form_.file_data_block()) == file_data_block_code;
        break;
      }
      add_file(s, read_file(at, false));
      at += form_.file_bytes(s.files.back().size_field());
    }
    // A hidden file's header block stands whole in the image, and its
    // blocks end within the side.
    while (!s.counted_file_missing_at && !s.files.empty() && image_.at(at) == file_header_block_code &&
           image_.holds(at + form_.file_data_block() - 1)) {
      const std::int64_t end = at + form_.file_bytes(image_.le16(at + file_size));
      if (end > start_ + form_.size) {
        s.hidden_file_would_end = end;
        break;
      }
      add_file(s, read_file(at, true));
      at = end;
    }
    s.files_end = at;
    s.byte_at_files_end = image_.at(at);
  }

  static void add_file(side& s, disk_file f) {
    if (f.bytes_past_end > 0 && !s.cut) s.cut = cut_block{block_kind::file_data, s.files.size(), f.bytes_past_end};
    s.files.push_back(std::move(f));
  }

  // Relies on files_end, so it must come after read_files(). The rest stays empty when the data
  // end at or before that point.
  void read_rest(side& s) const {
    const std::int64_t end = end_of_data(image_, s.files_end, start_ + form_.size);
    if (end > s.files_end) s.rest = image_.run(s.files_end, end - s.files_end);
  }

  std::span<const std::uint8_t> bytes_;
  const byte_view& image_;
  const side_form& form_;
  std::int64_t start_;
  file_data data_;
};

}  // namespace

// Can be lower than file_count(), as reading stops at the first counted file whose header code is
// missing.
int side::counted_files_held() const {
  return static_cast<int>(std::count_if(files.begin(), files.end(), [](const disk_file& f) { return !f.hidden; }));
}

side new_side() {
  side s;
  s.blocks[0] = disk_info_block_code;
  std::copy(nintendo_text.begin(), nintendo_text.end(), s.blocks.begin() + 1);
  s.blocks[disk_info_block_size] = file_amount_block_code;
  return s;
}

disk_file new_file() { return disk_file{}; }

image decode(std::span<const std::uint8_t> data, bool has_image_header, file_data files_data) {
  const byte_view bytes_read(data);
  image model;
  model.size = bytes_read.size();
  const side_form form = form_of(bytes_read, has_image_header);
  model.form = has_image_header ? image_form::with_header
               : form.has_crcs() ? image_form::qd
                                 : image_form::without_header;
  if (has_image_header) model.header = bytes_read.run(0, image_header_size);
  for (int index = 0; bytes_read.holds(form.side_start(index, has_image_header)); ++index) {
    model.sides.push_back(
        side_reader(data, bytes_read, form, form.side_start(index, has_image_header), files_data).read());
  }
  return model;
}

namespace {

// Each file that the walk of a side meets, in its order, until `take`
// returns true: the side's own files, then from size field to size field
// while a file header block starts within the side and the image.
template <typename take_file>
void walk_side(std::span<const std::uint8_t> data, const image& model, std::size_t side_index, take_file take) {
  const byte_view bytes_read(data);
  const side_form form = side_form_of(model.form);
  const side& s = model.sides[side_index];
  const std::int64_t end = std::min<std::int64_t>(s.start + form.size, bytes_read.size());
  for (const disk_file& f : s.files) {
    if (f.at >= end) return;
    if (take(f.name(), [&] { return bytes(f.contents().begin(), f.contents().end()); })) return;
  }
  for (std::int64_t at = s.files_end; at < end;) {
    const std::int64_t size = bytes_read.le16(at + file_size);
    const auto data_of = [&] { return bytes_read.run(at + form.file_data(), size); };
    if (take(bytes_read.run(at + file_name, file_name_length), data_of)) return;
    at += form.file_bytes(size);
  }
}

}  // namespace

// Rounds up, so a partial last side counts: with sides of 100 bytes, 250 bytes after the first
// start give (250 + 99) / 100 = 3.
std::int64_t side_count(std::span<const std::uint8_t> data, bool has_image_header) {
  const byte_view bytes_read(data);
  const side_form form = form_of(bytes_read, has_image_header);
  const std::int64_t first = form.side_start(0, has_image_header);
  return bytes_read.size() <= first ? 0 : (bytes_read.size() - first + form.size - 1) / form.size;
}

std::int64_t sides_of_size(const image& model) {
  const side_form form = side_form_of(model.form);
  const std::int64_t first = model.form == image_form::with_header ? image_header_size : 0;
  const std::int64_t by_size = model.size <= first ? 0 : (model.size - first + form.size - 1) / form.size;
  return std::max(by_size, static_cast<std::int64_t>(model.sides.size()));
}

// Returns the data of the first file with exactly this name, hidden files and those past files_end
// included; a later file of the same name is not reached.
std::optional<bytes> find_file(std::span<const std::uint8_t> data, const image& model, std::size_t side_index,
                               std::span<const std::uint8_t> name) {
  std::optional<bytes> found;
  walk_side(data, model, side_index, [&](std::span<const std::uint8_t> n, const auto& data_of) {
    if (!std::ranges::equal(n, name)) return false;
    found = data_of();
    return true;
  });
  return found;
}

std::vector<bytes> file_names_on_side(std::span<const std::uint8_t> data, const image& model, std::size_t side_index) {
  std::vector<bytes> names;
  walk_side(data, model, side_index, [&](std::span<const std::uint8_t> n, const auto&) {
    // Copied, because the span may view a temporary that is gone once this call returns.
    names.emplace_back(n.begin(), n.end());
    // Never stops the walk, so repeated names are listed each time.
    return false;
  });
  return names;
}

}  // namespace disk
