#include "shared/disk_layout.h"

#include <algorithm>

namespace disk {

bytes byte_view::run(std::int64_t pos, std::int64_t count) const {
  bytes out(static_cast<std::size_t>(count), 0xFF);
  const std::int64_t from = std::clamp<std::int64_t>(pos, 0, size());
  const std::int64_t to = std::clamp<std::int64_t>(pos + count, 0, size());
  if (from < to) {
    std::copy(data_.begin() + from, data_.begin() + to, out.begin() + (from - pos));
  }
  return out;
}

}  // namespace disk
