#include "shared/disk_layout.h"

#include <algorithm>

#include "shared/crc.h"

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

bool is_qd_image(const byte_view& image) {
  if (image.at(qd_form.file_amount_block()) != file_amount_block_code) return false;
  // In a QD side the disk info block's CRC stands where a plain side has
  // its file amount block; a CRC whose low byte is that block's code is
  // told apart by being the block's CRC.
  return image.at(fds_form.file_amount_block()) != file_amount_block_code ||
         image.le16(disk_info_block_size) == crc::block_crc(image.run(0, disk_info_block_size));
}

std::int64_t end_of_data(const byte_view& image, std::int64_t from, std::int64_t to) {
  for (std::int64_t end = std::min(to, image.size()); end > from; --end) {
    if (image.at(end - 1) != 0) return end;
  }
  return from;
}

}  // namespace disk
