/*
 * Judges a file's data by their uncut end, while the ranges it gives back or words end at
 * last_address at most.
 */
#include "shared/memory_ranges.h"

#include <algorithm>

#include "shared/text.h"

namespace disk {

std::string range_text(const address_range& range) {
  std::string shown = text::format("%04llx-%04llx", static_cast<unsigned long long>(range.first),
                                   static_cast<unsigned long long>(std::min(range.last, last_address)));
  if (range.last > last_address) shown += text::format(", runs past %04llx", static_cast<unsigned long long>(last_address));
  return shown;
}

std::optional<memory_fault> memory_fault_of(int type, std::int64_t address, std::int64_t size) {
  const auto range = loaded_range(address, size);
  if (!range) return std::nullopt;
  const address_range shown{range->first, std::min(range->last, last_address)};
  // Comes before the loop, which would call the same data past_memory_end: a program file of
  // 0x5000 bytes at c000 ends at 10fff, past both dfff and ffff.
  if (range->last > last_address) return memory_fault{memory_fault_kind::past_last_address, shown, {0, last_address}};
  for (const address_range& memory : memory_of(type)) {
    // The first address alone picks the memory: two program bytes at dfff end at e000, which is
    // past_memory_end, not into_bios_rom.
    if (!memory.holds(range->first)) continue;
    if (range->last <= memory.last) return std::nullopt;
    return memory_fault{memory_fault_kind::past_memory_end, shown, memory};
  }
  if (type == program_file_type && bios_rom.holds(range->first)) return memory_fault{memory_fault_kind::into_bios_rom, shown, bios_rom};
  return std::nullopt;
}

}  // namespace disk
