// Writes the seed corpora of the fuzz targets into the folder given:
// images (plain and QD), the lists the splitter writes for them, except.txt
// entries.
#include <cstdio>
#include <filesystem>
#include <string>

#include "diskcarve/carve.h"
#include "tests/image_builder.h"
#include "tests/memory_files.h"
#include "tests/memory_console.h"

namespace {

namespace fs = std::filesystem;

bool all_written = true;

void write(const fs::path& path, const bytes& data) {
  if (fixture::write_file(path.string(), data)) return;
  std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.string().c_str());
  all_written = false;
}

bytes cat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path root = argv[1];
  fixture::side small;
  small.files = {{0, 0, "LOADER  ", 0x6000, 0, fixture::pattern(40, 1)},
                 {1, 1, "CHR     ", 0, 1, fixture::pattern(20, 2)},
                 {2, 5, "EXTRA   ", 0x7000, 0, fixture::pattern(8, 3)}};
  small.hidden = 1;
  small.rest = {0x12, 0x50, 0x52, 0x4f};
  const std::vector<std::vector<fixture::side>> images = {{small}, fixture::sample_sides(), {fixture::side{}}};
  int n = 0;
  for (const auto& sides : images) {
    // With an image header, without one, and in the QD form.
    for (const int form : {0, 1, 2}) {
      const bytes image = form == 2 ? fixture::qd_image(sides) : fixture::image(sides, form == 0);
      const std::string name = "seed" + std::to_string(n++);
      write(root / "carve_fuzz" / name, image);
      write(root / "model_fuzz" / name, image);
      write(root / "check_fuzz" / name, image);
      files::memory_file_system memory;
      memory.contents["game.fds"] = image;
      console::memory_console con("game.fds\n");
      carve::run(memory, con);
      write(root / "weave_fuzz" / name, cat({0x07, 0x01}, memory.contents.at("filelist.txt")));
      write(root / "prepass_fuzz" / name,
            cat(fixture::to_bytes("img\r\n00.dka       LOADER  \r\na.fds\r\n04.dka       EXTRA   \r\n"),
                cat({0}, image)));
    }
  }
  // A homebrew side counting more files than it holds, data after them.
  fixture::side homebrew = fixture::count_above_files_side();
  homebrew.rest = {0x55, 0, 0x66};
  write(root / "model_fuzz" / "homebrew", fixture::image({homebrew, small}, false));
  write(root / "model_fuzz" / "homebrew_qd", fixture::qd_image({homebrew, small}));
  write(root / "check_fuzz" / "homebrew", fixture::image({homebrew, small}, false));
  write(root / "check_fuzz" / "homebrew_qd", fixture::qd_image({homebrew, small}));
  write(root / "roundtrip_fuzz" / "seed0", bytes(64, 0x11));
  write(root / "roundtrip_fuzz" / "seed1", fixture::pattern(600, 7));
  // No origin; a source of 600 bytes and a target of it edited.
  bytes edited = fixture::pattern(600, 7);
  edited.insert(edited.begin() + 300, {1, 2, 3, 4, 5});
  write(root / "patch_fuzz" / "seed0", cat({0, 0x58, 0x02}, cat(fixture::pattern(600, 7), edited)));
  // One origin over all of it, and the image of a sample side as its target.
  const bytes image = fixture::image(fixture::sample_sides(), false);
  write(root / "patch_fuzz" / "seed1",
        cat({1, 0, 0, 0xff, 0x01, 0, 0, 0xff, 0x01, 0x00, 0x04}, cat(bytes(image.begin(), image.begin() + 1024),
                                                                  bytes(image.begin() + 16, image.begin() + 2048))));
  return all_written ? 0 : 1;
}
