// Writes the benchmark's workload images into the folder given:
// typical/image.fds, large/image.fds, large_qd/image.qd (the large set
// filling QD sides), cut_short/image.fds, and large_from/image.fds with
// large_from/grown.fds, the large set with one file of every side grown.
#include <cstdio>

#include "bench/workloads.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_workloads FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  const bool ok = fixture::write_file(root + "/typical/image.fds", fixture::image(bench::typical_disk(1), true)) &&
                  fixture::write_file(root + "/large/image.fds", fixture::image(bench::large_set(2), true)) &&
                  fixture::write_file(root + "/large_qd/image.qd",
                                      fixture::qd_image(bench::large_set(2, disk::qd_form))) &&
                  fixture::write_file(root + "/cut_short/image.fds", bench::cut_short_image(3)) &&
                  fixture::write_file(root + "/large_from/image.fds", fixture::image(bench::large_set(2), true)) &&
                  fixture::write_file(root + "/large_from/grown.fds", fixture::image(bench::large_set_grown(2), true));
  if (!ok) std::fprintf(stderr, "make_workloads: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
