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

}  // namespace disk
