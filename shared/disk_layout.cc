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
  // A plain side holds its file amount block's code at 56, where a QD side
  // holds the disk info block's CRC.
  const bool plain_amount = image.at(fds_form.file_amount_block()) == file_amount_block_code;
  const bool crc_follows = image.holds(disk_info_block_size + crc::size - 1) &&
                           image.le16(disk_info_block_size) == crc::block_crc(image.run(0, disk_info_block_size));
  // The disk info block followed by its CRC, whatever the file amount
  // block's code.
  if (crc_follows && !plain_amount) return true;
  if (image.at(qd_form.file_amount_block()) == file_amount_block_code) return !plain_amount || crc_follows;
  // Its first CRC wrong too: a disk info block's text, and whole QD sides,
  // which plain sides never make.
  return !plain_amount && image.size() > 0 && image.size() % qd_side_size == 0 &&
         as_text(image.run(0, 1 + static_cast<std::int64_t>(nintendo_text.size())), 1, nintendo_text.size()) ==
             nintendo_text;
}

std::int64_t end_of_data(const byte_view& image, std::int64_t from, std::int64_t to) {
  for (std::int64_t end = std::min(to, image.size()); end > from; --end) {
    if (image.at(end - 1) != 0) return end;
  }
  return from;
}

}  // namespace disk
