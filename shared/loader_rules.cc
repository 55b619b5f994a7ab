#include "shared/loader_rules.h"

#include <array>

#include "shared/disk_layout.h"

namespace loaders {

namespace {

// One rule of the sides: either of their count or of each side. qd_too:
// it holds for QD images as well.
struct side_rule {
  rule id;
  bool qd_too;
  bool (*image_breaks)(int side_count);
  bool (*side_breaks)(const side_facts& side);
};

// Each rule as read in the loader's code, as it stood in 2026: MAME's FDS
// floppy format and disk system code, FCEUX's fds.cpp, Mesen 2's FDS
// loader, ares's famicom-disk code, FDSKey's fdsemu.c. The image's rules
// come first, then each side's in this order.
constexpr std::array<side_rule, 7> side_rules{{
    // MAME's format takes 1, 2 or 4 sides; more than 4, the next rule.
    {rule::mame_side_count, false,
     [](int side_count) { return !(side_count == 1 || side_count == 2 || side_count >= 4); }, nullptr},
    // Each keeps at most 4 sides.
    {rule::more_than_four_sides, false, [](int side_count) { return side_count > 4; }, nullptr},
    // ares stops taking sides at the first one without a file.
    {rule::side_without_file, false, nullptr, [](const side_facts& side) { return side.files == 0; }},
    {rule::fdskey_most_files, false, nullptr, [](const side_facts& side) { return side.files > fdskey_most_files; }},
    {rule::fdskey_buffer, false, nullptr, [](const side_facts& side) { return side.with_gaps() > fdskey_buffer; }},
    // Only below the buffer's size: a side beyond it breaks the rule above.
    {rule::fdskey_count_full, false, nullptr,
     [](const side_facts& side) {
       const std::int64_t size = side.with_gaps();
       return size > fdskey_nearly_full && size <= fdskey_buffer && side.file_count > side.files;
     }},
    // Mesen reads a block only when a byte follows it on the side; a rest
    // after the files is no block.
    {rule::mesen_last_byte, true, nullptr, [](const side_facts& side) { return side.blocks_end == side.side_size; }},
}};

}  // namespace

const char* loaders_of(rule r) {
  switch (r) {
    case rule::mame_side_count:
      return "MAME";
    case rule::more_than_four_sides:
      return "MAME, ares, FCEUX";
    case rule::side_without_file:
      return "ares";
    case rule::fdskey_most_files:
    case rule::fdskey_buffer:
    case rule::fdskey_count_full:
      return "FDSKey";
    case rule::mesen_last_byte:
      return "Mesen";
    case rule::not_whole_sides:
      return "MAME, FDSKey, Nestopia";
    case rule::header_side_count:
      return "FCEUX, Nestopia, Mesen, puNES";
    case rule::header_no_side:
      return "Nestopia, Mesen";
    case rule::headerless_start:
    case rule::header_magic:
      return "FCEUX, Nestopia, Mesen";
    case rule::under_one_side:
      return "Mesen";
  }
  return "";
}

std::vector<rule_break> side_rule_breaks(std::span<const side_facts> sides, bool qd) {
  const int side_count = static_cast<int>(sides.size());
  std::vector<rule_break> broken;
  for (const side_rule& r : side_rules) {
    if (!r.image_breaks || (qd && !r.qd_too)) continue;
    if (r.image_breaks(side_count)) broken.push_back({r.id, std::nullopt});
  }
  for (int s = 0; s < side_count; ++s) {
    for (const side_rule& r : side_rules) {
      if (!r.side_breaks || (qd && !r.qd_too)) continue;
      if (r.side_breaks(sides[static_cast<std::size_t>(s)])) broken.push_back({r.id, s});
    }
  }
  return broken;
}

std::vector<rule_break> container_rule_breaks(const image_facts& image, int side_count) {
  std::vector<rule_break> broken;
  // MAME takes only whole sides (its three sizes, the side rules above);
  // FDSKey and Nestopia refuse a size of part of a side.
  const std::int64_t sides_bytes = image.size - (image.has_header ? disk::image_header_size : 0);
  if (sides_bytes % disk::side_size != 0) broken.push_back({rule::not_whole_sides, std::nullopt});
  // Those that trust the header's count know a header by FDS and 1a: in
  // any other 16 bytes they see none, and look for the disk info block.
  if (image.has_header && !image.header_magic) {
    if (!image.file_begins_with_disk_info) broken.push_back({rule::header_magic, std::nullopt});
  } else if (image.has_header && image.header_side_count == 0) {
    broken.push_back({rule::header_no_side, std::nullopt});
  } else if (image.has_header && image.header_side_count != side_count) {
    broken.push_back({rule::header_side_count, std::nullopt});
  }
  if (!image.has_header && !image.begins_with_disk_info) broken.push_back({rule::headerless_start, std::nullopt});
  // Mesen counts the sides of a file without a header by its size, and
  // divides by that count.
  if (!image.has_header && image.size < disk::side_size) broken.push_back({rule::under_one_side, std::nullopt});
  return broken;
}

}  // namespace loaders
