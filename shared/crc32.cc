#include "shared/crc32.h"

#include <zlib.h>

#include <cstddef>

#include "shared/disk_layout.h"
#include "shared/text.h"

namespace crc {

// zlib's: it takes the bytes a word at a time, twice as fast as a table
// of slices here.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t before) {
  return static_cast<std::uint32_t>(::crc32_z(before, data.data(), data.size()));
}

// Joining a head's CRC32 to the CRC32 of what follows it carries the
// head's over the length that follows and adds the other's; joining it to
// the whole's so gives back that of what follows.
std::uint32_t crc32_after_head(std::uint32_t whole, std::uint32_t head, std::uint64_t length_after) {
  return static_cast<std::uint32_t>(::crc32_combine(head, whole, static_cast<z_off_t>(length_after)));
}

image_crc32s image_crc32s_of(std::span<const std::uint8_t> image, bool has_header, std::optional<std::uint32_t> whole) {
  image_crc32s crcs{.whole = whole ? *whole : crc32(image), .without_header = std::nullopt};
  // The image after its header: from the whole's CRC32 and the header's.
  if (has_header && image.size() >= static_cast<std::size_t>(disk::image_header_size)) {
    crcs.without_header = crc32_after_head(crcs.whole, crc32(image.first(disk::image_header_size)),
                                           image.size() - disk::image_header_size);
  }
  return crcs;
}

std::string crc32_text(const image_crc32s& crcs) {
  std::string out = text::format("CRC32 %08x", crcs.whole);
  if (crcs.without_header) out += text::format("; %08x without its header", *crcs.without_header);
  return out;
}

}  // namespace crc
