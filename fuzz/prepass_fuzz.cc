// The exceptions pre-pass on any except.txt: the input up to its first NUL
// is the list, the rest is the source image "img"; "a.fds" holds the sample.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "diskweave/exceptions.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bytes sample = fixture::image(fixture::sample_sides(), true);
  const std::uint8_t* split = std::find(data, data + size, 0);
  files::memory_file_system fs;
  fs.contents["except.txt"] = bytes(data, split);
  fs.contents["img"] = bytes(split == data + size ? split : split + 1, data + size);
  fs.contents["a.fds"] = sample;
  const std::size_t before = fs.contents.size();
  console::memory_console con;
  const bool ok = !weave::carry_out_exceptions(fs, con);
  // Nothing but dump files of the current folder may appear.
  for (const auto& [name, content] : fs.contents) {
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos) std::abort();
  }
  if (!ok && fs.contents.size() < before) std::abort();
  return 0;
}
