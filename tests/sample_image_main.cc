// Writes the demo's sample image to the path given.
#include <cstdio>

#include "tests/image_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_image OUTPUT\n");
    return 2;
  }
  if (!fixture::write_file(argv[1], fixture::image(fixture::sample_sides(), true))) {
    std::fprintf(stderr, "sample_image: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
