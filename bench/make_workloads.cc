// Writes the benchmark's workload images into the folder given:
// typical/image.fds, large/image.fds, cut_short/image.fds.
#include <cstdio>
#include <filesystem>

#include "bench/workloads.h"

namespace {

bool write(const std::filesystem::path& path, const fixture::bytes& data) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_workloads FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const bool ok = write(root / "typical" / "image.fds", fixture::image(bench::typical_disk(1), true)) &&
                  write(root / "large" / "image.fds", fixture::image(bench::large_set(2), true)) &&
                  write(root / "cut_short" / "image.fds", bench::cut_short_image(3));
  if (!ok) std::fprintf(stderr, "make_workloads: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
