#include "shared/disk_layout.h"

#include <algorithm>

namespace disk {

std::string dump_file_name(std::uint8_t file_number, char side_letter) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string name;
  name += digits[file_number >> 4];
  name += digits[file_number & 0x0F];
  name += ".dk";
  name += side_letter;
  return name;
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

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
