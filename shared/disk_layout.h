// The FDS disk image in its plain form: sides of 65500 bytes, optionally
// behind a 16-byte image header, each holding its blocks packed back to back;
// and in its QD form: sides of 65536 bytes, no image header, each block
// followed by its CRC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/crc.h"

namespace disk {

inline constexpr int side_size = 65500;
inline constexpr int max_sides = 255;  // the file list keeps the count in one byte

// Image header.
inline constexpr int image_header_size = 16;
inline constexpr std::string_view image_header_magic = "FDS\x1a";
inline constexpr int image_header_side_count = 4;  // the byte after the magic

// Block codes.
inline constexpr std::uint8_t disk_info_block_code = 1;
inline constexpr std::uint8_t file_amount_block_code = 2;
inline constexpr std::uint8_t file_header_block_code = 3;
inline constexpr std::uint8_t file_data_block_code = 4;

// Disk info block, side offsets.
inline constexpr std::string_view nintendo_text = "*NINTENDO-HVC*";
inline constexpr int maker = 15;
inline constexpr int disk_name = 16;
inline constexpr int disk_name_length = 4;
inline constexpr int version = 20;
inline constexpr int side_number = 21;
inline constexpr int disk_number = 22;
inline constexpr int error_9 = 23;
inline constexpr int error_10 = 24;
inline constexpr int boot_file = 25;
inline constexpr int unknown_5 = 26;
inline constexpr int unknown_5_length = 5;
inline constexpr int release = 31;
inline constexpr int release_length = 3;
inline constexpr int created = 34;
inline constexpr int created_length = 3;
inline constexpr int unknown_19 = 37;
inline constexpr int unknown_19_length = 19;
// Within those two, the fields that the NESdev Wiki names: "created" is
// its country code and two unknown bytes.
inline constexpr int country_code = 34;
inline constexpr int rewritten_date = 44;
inline constexpr int date_length = 3;  // BCD: year, month, day
inline constexpr int disk_writer_serial = 49;
inline constexpr int disk_writer_serial_length = 2;
inline constexpr int rewrite_count = 52;  // BCD
inline constexpr int actual_disk_side = 53;
inline constexpr int price = 55;

// How a disk information field's bytes read.
enum class info_kind { byte, bytes, text, bcd };
struct disk_info_field {
  std::string_view name;
  int offset;  // from the side's start
  int length;
  info_kind kind;
};
// Every byte of the disk information block, from its code to the price, by
// the names that the check's JSON and the merge's report both give them:
// the file list's names for the fields the list carries, the NESdev Wiki's
// for the others, and "unknown_" with the offset for bytes it names no use
// for.
inline constexpr std::array<disk_info_field, 22> disk_info_fields{{
    {"block_code", 0, 1, info_kind::byte},
    {"check_text", 1, static_cast<int>(nintendo_text.size()), info_kind::text},
    {"maker", maker, 1, info_kind::byte},
    {"disk_name", disk_name, disk_name_length, info_kind::text},
    {"version", version, 1, info_kind::byte},
    {"side_number", side_number, 1, info_kind::byte},
    {"disk_number", disk_number, 1, info_kind::byte},
    {"error_9", error_9, 1, info_kind::byte},
    {"error_10", error_10, 1, info_kind::byte},
    {"boot_file", boot_file, 1, info_kind::byte},
    {"unknown_5", unknown_5, unknown_5_length, info_kind::bytes},
    {"manufacturing_date", release, release_length, info_kind::bcd},
    {"country_code", country_code, 1, info_kind::byte},
    {"unknown_23", country_code + 1, rewritten_date - country_code - 1, info_kind::bytes},
    {"rewritten_date", rewritten_date, date_length, info_kind::bcd},
    {"unknown_2f", rewritten_date + date_length, disk_writer_serial - rewritten_date - date_length, info_kind::bytes},
    {"disk_writer_serial", disk_writer_serial, disk_writer_serial_length, info_kind::bytes},
    {"unknown_33", rewrite_count - 1, 1, info_kind::byte},
    {"rewrite_count", rewrite_count, 1, info_kind::bcd},
    {"actual_disk_side", actual_disk_side, 1, info_kind::byte},
    {"unknown_36", actual_disk_side + 1, 1, info_kind::byte},
    {"price", price, 1, info_kind::byte},
}};

// File amount block, side offsets.
inline constexpr int file_count = 57;
// What a side header adds to the disk-space tally: the disk info block and
// the file amount block's code; the file count byte is not counted.
inline constexpr int side_header_tally = 57;

// File header block, offsets from the block's start.
inline constexpr int file_number = 1;
inline constexpr int file_id = 2;
inline constexpr int file_name = 3;
inline constexpr int file_name_length = 8;
inline constexpr int ram_address = 11;
inline constexpr int file_size = 13;
inline constexpr int file_type = 15;

inline constexpr int max_file_size = 0xFFFF;

// Block lengths, codes included.
inline constexpr int disk_info_block_size = 56;
inline constexpr int file_amount_block_size = 2;
inline constexpr int file_header_block_size = 16;

inline constexpr int qd_side_size = 65536;

// How a side lays out its blocks: where each one starts, and what stands
// after it. The plain form packs them back to back in 65500 bytes; the QD
// form follows each block with its CRC, in 65536 bytes. The rest of the
// side, in both, is zero (or the data that a disk keeps after its files).
struct side_form {
  int size;      // of a side in the image
  int crc_size;  // after each block

  constexpr bool has_crcs() const { return crc_size > 0; }
  // Side offsets.
  constexpr int file_amount_block() const { return disk_info_block_size + crc_size; }
  constexpr int file_count() const { return file_amount_block() + 1; }
  constexpr int first_file_header() const { return file_amount_block() + file_amount_block_size + crc_size; }
  // Offsets from a file header block's start.
  constexpr int file_data_block() const { return file_header_block_size + crc_size; }
  constexpr int file_data() const { return file_data_block() + 1; }
  // What a file of `data_size` bytes takes on the side, from its header
  // block's start to the next block.
  constexpr std::int64_t file_bytes(std::int64_t data_size) const { return file_data() + data_size + crc_size; }
  constexpr std::int64_t side_start(int side_index, bool has_image_header) const {
    return std::int64_t{side_index} * size + (has_image_header ? image_header_size : 0);
  }
};

inline constexpr side_form fds_form{side_size, 0};
inline constexpr side_form qd_form{qd_side_size, crc::size};

// The most bytes an image of either form can hold: 255 sides.
inline constexpr std::uint64_t largest_image =
    std::uint64_t{max_sides} * qd_side_size > image_header_size + std::uint64_t{max_sides} * side_size
        ? std::uint64_t{max_sides} * qd_side_size
        : image_header_size + std::uint64_t{max_sides} * side_size;

static_assert(fds_form.file_count() == file_count && fds_form.first_file_header() == 58 && fds_form.file_data() == 17 &&
              fds_form.file_bytes(0) == 17);
static_assert(qd_form.file_amount_block() == 58 && qd_form.first_file_header() == 62 && qd_form.file_data() == 19 &&
              qd_form.file_bytes(0) == 21);

// "a" for the first side, then the next character code, kept in 8 bits.
constexpr char side_letter(int side_index) {
  return static_cast<char>(static_cast<std::uint8_t>('a' + side_index));
}

// The splitter counts an image header when the first byte is above 0x40.
constexpr bool splitter_sees_image_header(std::uint8_t first_byte) {
  return first_byte > 0x40;
}

// The exceptions pre-pass counts one only when the first byte is "F".
constexpr bool prepass_sees_image_header(std::uint8_t first_byte) {
  return first_byte == 'F';
}

// Read access to an image in which every byte past the end reads as 0xFF,
// the end-of-file marker kept in one byte.
class byte_view {
 public:
  explicit byte_view(std::span<const std::uint8_t> data) : data_(data) {}

  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
  bool holds(std::int64_t pos) const { return pos >= 0 && pos < size(); }
  std::uint8_t at(std::int64_t pos) const {
    return holds(pos) ? data_[static_cast<std::size_t>(pos)] : 0xFF;
  }
  std::uint16_t le16(std::int64_t pos) const {
    return static_cast<std::uint16_t>(at(pos) | (at(pos + 1) << 8));
  }
  // count bytes from pos, 0xFF past the end.
  bytes run(std::int64_t pos, std::int64_t count) const;

 private:
  std::span<const std::uint8_t> data_;
};

// Whether an image without an image header is in the QD form, by its
// layout, whatever its length: its first side holds the file amount
// block's code right after the disk info block's CRC, where a plain side's
// first file header block starts, and not right after the disk info block,
// where a plain side holds it, unless the two bytes there are the disk
// info block's CRC. A QD image cut short is so still one.
bool is_qd_image(const byte_view& image);

// The form of an image's sides, by the header test's answer and the image.
inline side_form form_of(const byte_view& image, bool has_image_header) {
  return !has_image_header && is_qd_image(image) ? qd_form : fds_form;
}

// Where the data in [from, to) end: after its last non-zero byte that the
// image holds, or at `from` when there is none.
std::int64_t end_of_data(const byte_view& image, std::int64_t from, std::int64_t to);

}  // namespace disk
