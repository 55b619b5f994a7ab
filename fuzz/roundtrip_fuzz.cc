// A well-formed image made from the input, split and merged, must come back
// byte for byte.
#include <cstdint>
#include <cstdlib>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {

class reader {
 public:
  reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::string text(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::vector<fixture::side> sides_from(reader& in, bool image_header) {
  std::vector<fixture::side> sides(in.byte() % 4 + (image_header ? 0 : 1));
  for (fixture::side& s : sides) {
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
    // Numbers in a row, so that hidden files follow the look-out's order.
    std::uint8_t number = in.byte();
    int used = disk::first_file_header;
    for (int i = 0; i < count; ++i) {
      fixture::disk_file f;
      f.number = number++;
      f.id = in.byte();
      f.name = in.text(8);
      f.ram = in.word();
      f.type = in.byte() & 0x0F;
      const std::size_t length = in.word() % 3000;
      if (used + fixture::file_bytes(length) > disk::side_size) break;
      used += fixture::file_bytes(length);
      f.data = fixture::pattern(length, in.byte());
      s.files.push_back(f);
    }
    s.hidden = s.files.empty() ? 0 : in.byte() % static_cast<int>(s.files.size());
  }
  return sides;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader in(data, size);
  const bool image_header = in.byte() & 1;
  const auto image = fixture::image(sides_from(in, image_header), image_header);

  files::memory_file_system fs;
  fs.contents["game.fds"] = image;
  console::memory_console carve_con("game.fds\n");
  if (carve::run(fs, carve_con) != 0) std::abort();
  console::memory_console weave_con("new.fds\n");
  if (weave::run(fs, weave_con) != 0) std::abort();
  if (fs.contents.at("new.fds") != image) std::abort();
  return 0;
}
