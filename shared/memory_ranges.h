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

// The type of a program file, which loads into the CPU's memory.
inline constexpr int program_file_type = 0;

// Program files load into the disk system's RAM or the console's; character
// files into the pattern tables; name table files, and every higher type as
// the splitter labels them, into the name tables.
inline std::vector<address_range> memory_of(int type) {
  switch (type) {
    case program_file_type:
      return {{0x6000, 0xDFFF}, {0x0000, 0x07FF}};
    case 1:
      return {{0x0000, 0x1FFF}};
    default:
      return {{0x2000, 0x2FFF}};
  }
}

// The last address a file can load to: a load address has 16 bits.
inline constexpr std::int64_t last_address = 0xFFFF;

// Above the disk system's RAM: the BIOS's ROM, which keeps no byte that a
// program file loads into it.
inline constexpr address_range bios_rom{0xE000, 0xFFFF};

// Where a file's data leave the memory its type loads into, as the check
// and the merge's report both judge it: past ffff, whatever its memory;
// past the end of the memory its address lies in; a program file loaded
// into the BIOS's ROM. A file whose address lies in no memory otherwise
// (a program file written into the PPU's registers, as a skip of the
// licence check is) has none.
enum class memory_fault_kind { past_last_address, past_memory_end, into_bios_rom };
struct memory_fault {
  memory_fault_kind kind;
  address_range range;   // of the data, cut at ffff
  address_range memory;  // whose end the data pass (past_memory_end), or the ROM
};
std::optional<memory_fault> memory_fault_of(int type, std::int64_t address, std::int64_t size);

// "c000-d067"; a range that runs past ffff is cut there and says so,
// "c000-ffff, runs past ffff": no address above ffff is shown.
std::string range_text(const address_range& range);

// What `size` bytes loaded at `address` take; nothing for 0 bytes.
inline std::optional<address_range> loaded_range(std::int64_t address, std::int64_t size) {
  if (size <= 0) return std::nullopt;
  return address_range{address, address + size - 1};
}

}  // namespace disk
