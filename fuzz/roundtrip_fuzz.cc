// A well-formed image made from the input, split and merged, must come back
// byte for byte, and each dump file must hold its file's data.
#include <cstdint>
#include <cstdlib>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/generated_image.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"
#include "shared/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto generated = fixture::generate_image({data, size});
  const auto image = fixture::image(generated.sides, generated.image_header);

  files::memory_file_system fs;
  fs.contents["game.fds"] = image;
  console::memory_console carve_con("game.fds\n");
  if (carve::run(fs, carve_con) != 0) std::abort();
  for (std::size_t k = 0; k < generated.sides.size(); ++k) {
    const auto& s = generated.sides[k];
    if (s.counted() == 0) continue;
    for (const auto& f : s.files) {
      if (fs.contents.at(file_names::dump_file_name(f.number, disk::side_letter(static_cast<int>(k)))) != f.data) std::abort();
    }
  }
  console::memory_console weave_con("new.fds\n");
  if (weave::run(fs, weave_con) != 0) std::abort();
  if (fs.contents.at("new.fds") != image) std::abort();
  return 0;
}
