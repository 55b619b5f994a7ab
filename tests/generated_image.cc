#include "tests/generated_image.h"

#include <algorithm>

namespace fixture {

namespace {

class reader {
 public:
  explicit reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint8_t byte() { return pos_ < data_.size() ? data_[pos_++] : 0; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::string text(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(byte());
    return out;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace

generated_image generate_image(std::span<const std::uint8_t> seed) {
  reader in(seed);
  generated_image out;
  out.image_header = in.byte() & 1;
  // At least one side: a file with none is no disk image.
  out.sides.resize(in.byte() % 4 + 1);
  for (side& s : out.sides) {
    s.maker = in.byte();
    s.disk_name = in.text(4);
    s.version = in.byte();
    s.side_number = in.byte() & 0x0F;  // one hex digit in the list
    s.disk_number = in.byte() & 0x0F;
    s.error_9 = in.byte();
    s.error_10 = in.byte();
    s.boot_file = in.byte();
    for (auto& b : s.unknown_5) b = in.byte();
    for (auto& b : s.release) b = in.byte();
    for (auto& b : s.created) b = in.byte();
    for (auto& b : s.unknown_19) b = in.byte();
    const int count = in.byte() % 9;
    // Numbers all different on the side (each would have its dump file),
    // but not always in a row.
    std::uint8_t number = in.byte();
    int used = disk::fds_form.first_file_header();
    for (int i = 0; i < count; ++i) {
      disk_file f;
      f.number = number;
      number = static_cast<std::uint8_t>(number + 1 + in.byte() % 4);
      f.id = in.byte();
      f.name = in.text(8);
      f.ram = in.word();
      f.type = in.byte() & 0x0F;
      const std::size_t length = in.word() % 3000;
      if (used + file_bytes(length) > disk::side_size) break;
      used += file_bytes(length);
      f.data = pattern(length, in.byte());
      s.files.push_back(f);
    }
    // The count: below the files (hidden files follow), equal, or above
    // them, as some real disks have it.
    const std::uint8_t shape = in.byte();
    if (shape % 3 == 2) {
      s.file_count = static_cast<int>(s.files.size()) + 1 + shape / 3 % 200;
    } else if (shape % 3 == 1 && !s.files.empty()) {
      s.hidden = 1 + shape / 3 % static_cast<int>(s.files.size());
      if (s.hidden == static_cast<int>(s.files.size())) s.hidden = 0;  // a count of 0 has no files
    } else if (shape % 3 == 0 && shape / 3 % 5 == 0 && !s.files.empty()) {
      s.file_count = 0;  // its files are then the side's rest
    }
    // Data after the files, as copy-protected disks keep there: it ends in
    // a non-zero byte, and begins with a file header block's code only
    // where the file it would begin runs past the side's end (its size
    // fffx): that is no hidden file. After a count above the files, the
    // code would begin a counted file, and is never there.
    const std::uint8_t rest = in.byte();
    if (rest % 3 == 0) {
      s.rest = pattern(1 + rest / 3 % 64, in.byte());
      const bool past_side = rest / 3 % 4 == 0 && !s.file_count && !s.files.empty();
      if (past_side) {
        s.rest.resize(std::max<std::size_t>(s.rest.size(), disk::file_header_block_size), 0x66);
        s.rest[0] = disk::file_header_block_code;
        s.rest[disk::file_size] = in.byte();
        s.rest[disk::file_size + 1] = 0xff;
        s.rest[disk::file_size] |= 0xf0;
      } else if (s.rest.front() == disk::file_header_block_code) {
        s.rest.front() = 0x12;
      }
      if (s.rest.back() == 0) s.rest.back() = 0x55;
      if (used + static_cast<int>(s.rest.size()) > disk::side_size) s.rest.clear();
    }
  }
  return out;
}

}  // namespace fixture
