#include "bench/workloads.h"

#include <random>
#include <string>

namespace bench {

namespace {

// What a file of this size takes on a side of the form.
std::int64_t file_bytes(const disk::side_form& form, std::size_t size) {
  return form.file_bytes(static_cast<std::int64_t>(size));
}

// Sizes drawn from [0, max_size] while they fit, as many as count.
std::vector<std::size_t> sizes_that_fit(std::mt19937& random, int count, std::size_t max_size,
                                        const disk::side_form& form = disk::fds_form) {
  std::uniform_int_distribution<std::size_t> draw(0, max_size);
  std::vector<std::size_t> sizes;
  std::int64_t used = form.first_file_header();
  for (int i = 0; i < count; ++i) {
    const std::size_t size = draw(random);
    if (used + file_bytes(form, size) > form.size) break;
    used += file_bytes(form, size);
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace

fixture::side side_of(const std::vector<std::size_t>& sizes, std::uint32_t seed) {
  fixture::side s;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto number = static_cast<std::uint8_t>(i);
    std::string name = "FILE" + std::to_string(i);
    name.resize(8, ' ');
    s.files.push_back({number, number, name, static_cast<std::uint16_t>(0x6000 + i * 16),
                       static_cast<std::uint8_t>(i % 3), fixture::pattern(sizes[i], static_cast<std::uint8_t>(seed + i))});
  }
  return s;
}

std::vector<fixture::side> typical_disk(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<fixture::side> sides;
  for (int k = 0; k < 2; ++k) {
    fixture::side s = side_of(sizes_that_fit(random, 20, 6000), seed + static_cast<std::uint32_t>(k));
    s.side_number = static_cast<std::uint8_t>(k);
    sides.push_back(s);
  }
  return sides;
}

std::vector<fixture::side> large_set(std::uint32_t seed, const disk::side_form& form) {
  std::mt19937 random(seed);
  const int files = 60;
  const std::size_t average =
      static_cast<std::size_t>((form.size - form.first_file_header()) / files - form.file_bytes(0));
  std::vector<fixture::side> sides;
  for (int k = 0; k < 150; ++k) {
    std::vector<std::size_t> sizes = sizes_that_fit(random, files - 1, average * 2 - 100, form);
    // The last file takes what is left, so the side ends close to its end.
    std::int64_t used = form.first_file_header();
    for (const std::size_t size : sizes) used += file_bytes(form, size);
    const std::int64_t left = form.size - used - form.file_bytes(0) - 10;
    if (left >= 0) sizes.push_back(static_cast<std::size_t>(left));
    sides.push_back(side_of(sizes, seed + static_cast<std::uint32_t>(k)));
  }
  return sides;
}

std::vector<fixture::side> large_set_grown(std::uint32_t seed) {
  std::vector<fixture::side> sides = large_set(seed);
  for (fixture::side& s : sides) {
    // Each side ends 10 bytes before its end: 8 more still fit.
    bytes& data = s.files[s.files.size() / 2].data;
    const bytes more = fixture::pattern(8, 0x5a);
    data.insert(data.end(), more.begin(), more.end());
  }
  return sides;
}

bytes cut_short_image(std::uint32_t seed) {
  std::mt19937 random(seed);
  bytes image = fixture::image({side_of(sizes_that_fit(random, 20, 6000), seed)}, true);
  // The second side stops inside its disk info block.
  fixture::side second;
  const bytes blocks = second.blocks();
  image.insert(image.end(), blocks.begin(), blocks.begin() + 30);
  return image;
}

}  // namespace bench
