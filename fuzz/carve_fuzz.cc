// The splitter on any image.
#include <cstdint>
#include <cstdlib>

#include "diskcarve/carve.h"
#include "shared/disk_layout.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::memory_file_system fs;
  fs.contents["game.fds"] = bytes(data, data + size);
  console::memory_console con("game.fds\n");
  const int status = carve::run(fs, con);
  if (status == 0) {
    // A complete run leaves the count of sides that the image holds (of
    // 65536 bytes in a QD image) at byte 7 of the list.
    const bool header = size == 0 || disk::splitter_sees_image_header(data[0]);
    const disk::side_form form = disk::form_of(disk::byte_view({data, size}), header);
    const std::size_t first = header ? disk::image_header_size : 0;
    const auto side_size = static_cast<std::size_t>(form.size);
    const std::size_t sides = size > first ? (size - first + side_size - 1) / side_size : 0;
    const bytes& list = fs.contents.at("filelist.txt");
    if (list.size() < 10 || list[7] != sides) std::abort();
  } else if (status != 1) {
    std::abort();
  }
  return 0;
}
