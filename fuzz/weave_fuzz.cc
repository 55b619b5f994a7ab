// The merger on any file list. The input's first byte says which dump files
// exist (one bit per file number 0 to 7, on sides a to c), its second how
// long they are; the rest is the list.
#include <cstdint>
#include <cstdlib>

#include "diskweave/weave.h"
#include "shared/disk_layout.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"
#include "shared/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  files::memory_file_system fs;
  const bytes list(data + 2, data + size);
  fs.contents["filelist.txt"] = list;
  const std::size_t dump_length = std::size_t{data[1]} * 300;
  for (int side = 0; side < 3; ++side) {
    for (int number = 0; number < 8; ++number) {
      if (data[0] & (1 << number)) {
        fs.contents[file_names::dump_file_name(static_cast<std::uint8_t>(number), disk::side_letter(side))] =
            bytes(dump_length, static_cast<std::uint8_t>(number));
      }
    }
  }
  console::memory_console con("new.fds\n");
  const int status = weave::run(fs, con);
  if (status == 0) {
    // A complete merge gives whole sides, behind the header when the list
    // asks; the list is read after a byte order mark.
    const std::size_t mark = list.size() >= 3 && list[0] == 0xEF && list[1] == 0xBB && list[2] == 0xBF ? 3 : 0;
    const bool header = list.size() > mark + 10 && list[mark + 10] == 'H';
    const std::size_t expected =
        (header ? std::size_t{disk::image_header_size} : 0u) + std::size_t{list.at(mark + 7)} * disk::side_size;
    if (fs.contents.at("new.fds").size() != expected) std::abort();
  } else if (status != 1) {
    std::abort();
  }
  return 0;
}
