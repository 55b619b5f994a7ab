// A well-formed image made from the input, split and merged, must come back
// byte for byte in its own form and through the other (.fds to .qd to .fds,
// .qd to .fds to .qd), and each dump file and rest file must hold its
// file's data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "diskcarve/carve.h"
#include "diskweave/weave.h"
#include "tests/generated_image.h"
#include "tests/memory_console.h"
#include "tests/memory_files.h"
#include "shared/file_names.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Splits the image and merges it to `output`; the sides' rest is that of
// the form they were first built in.
bytes split_and_merge(const bytes& image, const std::string& input, const std::string& output,
                      const std::vector<fixture::side>& sides, const disk::side_form& first_form) {
  files::memory_file_system fs;
  fs.contents[input] = image;
  console::memory_console carve_con(input + "\n");
  check(carve::run(fs, carve_con) == 0);
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const auto& s = sides[k];
    const char letter = disk::side_letter(static_cast<int>(k));
    const bytes rest = s.expected_rest(first_form);
    const auto kept = fs.contents.find(file_names::rest_file_name(letter));
    check(rest.empty() ? kept == fs.contents.end() : kept != fs.contents.end() && kept->second == rest);
    if (s.counted() == 0) continue;
    for (const auto& f : s.files) check(fs.contents.at(file_names::dump_file_name(f.number, letter)) == f.data);
  }
  console::memory_console weave_con(output + "\n");
  check(weave::run(fs, weave_con) == 0);
  return fs.contents.at(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto generated = fixture::generate_image({data, size});
  const auto& sides = generated.sides;
  const bytes fds = fixture::image(sides, generated.image_header);
  check(split_and_merge(fds, "game.fds", "new.fds", sides, disk::fds_form) == fds);
  if (sides.empty()) return 0;  // a QD image of no side is an empty file

  const bytes plain = fixture::image(sides, false);
  const bytes qd = fixture::qd_image(sides);
  check(split_and_merge(qd, "game.qd", "new.qd", sides, disk::qd_form) == qd);
  const bytes fds_as_qd = split_and_merge(fds, "game.fds", "new.qd", sides, disk::fds_form);
  check(split_and_merge(fds_as_qd, "game.qd", "new.fds", sides, disk::fds_form) == plain);
  const bytes qd_as_fds = split_and_merge(qd, "game.qd", "new.fds", sides, disk::qd_form);
  check(split_and_merge(qd_as_fds, "game.fds", "new.qd", sides, disk::qd_form) == qd);
  return 0;
}
