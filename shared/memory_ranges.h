// The memory that a disk file loads into, by its type: the ranges that a
// file's data must end within.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace disk {

// Addresses from first to last, both included.
struct address_range {
  std::int64_t first;
  std::int64_t last;

  bool holds(std::int64_t address) const { return address >= first && address <= last; }
  bool meets(const address_range& other) const { return first <= other.last && other.first <= last; }
};

// Program files load into the disk system's RAM or the console's; character
// files into the pattern tables; name table files, and every higher type as
// the splitter labels them, into the name tables.
inline std::vector<address_range> memory_of(int type) {
  switch (type) {
    case 0:
      return {{0x6000, 0xDFFF}, {0x0000, 0x07FF}};
    case 1:
      return {{0x0000, 0x1FFF}};
    default:
      return {{0x2000, 0x2FFF}};
  }
}

// The last address a file can load to: a load address has 16 bits.
inline constexpr std::int64_t last_address = 0xFFFF;

// "c000-d067"; a range that runs past ffff is cut there and says so,
// "c000-ffff, runs past ffff": no address above ffff is shown.
std::string range_text(const address_range& range);

// What `size` bytes loaded at `address` take; nothing for 0 bytes.
inline std::optional<address_range> loaded_range(std::int64_t address, std::int64_t size) {
  if (size <= 0) return std::nullopt;
  return address_range{address, address + size - 1};
}

}  // namespace disk
