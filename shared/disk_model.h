// The disk as both programs hold it: an image's form, its sides, each
// side's disk information and files, what stands after them, and what the
// reading found, as values. decode() reads it from an image's bytes and
// encode() writes it back; nothing else reads or writes a block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/bytes.h"
#include "shared/disk_layout.h"

namespace disk {

// How an image stores its sides.
enum class image_form { with_header, without_header, qd };

constexpr side_form side_form_of(image_form form) { return form == image_form::qd ? qd_form : fds_form; }

// A block's CRC in a QD side: as stored after the block, and as the block's
// bytes give it; none for a block that, with its CRC, runs past the image's
// end.
struct crc_check {
  std::int64_t block = 0;  // image offset of the block
  std::uint16_t stored = 0;
  std::uint16_t computed = 0;
  bool holds() const { return stored == computed; }
};

enum class block_kind { disk_info, file_amount, file_header, file_data };

// The first block of a side that the image's end cuts: a file's block by
// the file's place in the side's files (a counted file's header block by
// the place it would take), and how many of its bytes, its CRC's in a QD
// side included, the image lacks. Past the end nothing is judged.
struct cut_block {
  block_kind block;
  std::optional<std::size_t> file;
  std::int64_t bytes_missing;
};

// A file of a side: its header block as the side holds it (code first,
// offsets as disk_layout.h names them), its data block's code as it
// stands, and its data.
struct disk_file {
  std::array<std::uint8_t, file_header_block_size> header{file_header_block_code};
  std::uint8_t data_code = file_data_block_code;
  bytes data;
  // Or, in place of `data`, where the bytes of the image they were read
  // from hold them (file_data::left_in_image).
  std::span<const std::uint8_t> data_in_image;
  bool hidden = false;  // after the counted files, not in the side's count

  // Where the image held it, and what the reading found; 0 and nothing in
  // a file that was not read from an image.
  std::int64_t at = 0;            // image offset of its header block
  std::int64_t bytes_past_end = 0;  // of its blocks, past the image's end: read as 0xFF
  std::optional<crc_check> header_crc;
  std::optional<crc_check> data_crc;

  // The data, wherever they are held.
  std::span<const std::uint8_t> contents() const { return data.empty() ? data_in_image : std::span(data); }
  // The blocks' codes as the side holds them: 03 and 04 where the blocks
  // stand as they should.
  std::uint8_t header_code() const { return header[0]; }
  std::uint8_t number() const { return header[file_number]; }
  std::uint8_t id() const { return header[file_id]; }
  std::span<const std::uint8_t> name() const { return {header.data() + file_name, file_name_length}; }
  std::uint16_t load_address() const { return le16_at(ram_address); }
  // The header's size field; the data hold as many bytes in a file read
  // from an image.
  std::uint16_t size_field() const { return le16_at(file_size); }
  std::uint8_t type() const { return header[file_type]; }

 private:
  std::uint16_t le16_at(int offset) const {
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
  }
};

struct side {
  // The disk info block and the file amount block, as a plain side holds
  // them from its start (a QD side has a CRC between the two).
  std::array<std::uint8_t, file_amount_block_size + disk_info_block_size> blocks{};
  std::vector<disk_file> files;  // counted, then hidden, in the side's order
  bytes rest;                    // after the files, up to the last non-zero byte

  // Where the image held it, and what the reading found.
  std::int64_t start = 0;
  bool begins_with_disk_info = true;
  // Where the image's end cuts the side's blocks, a counted file's
  // header block that is not whole included (no file then: the bytes that
  // stand are the side's rest); nothing for a side whose blocks all stand.
  std::optional<cut_block> cut;
  std::optional<crc_check> disk_info_crc;
  std::optional<crc_check> file_amount_crc;
  // The side counts more files than it holds: where a counted file's
  // header block code is missing.
  std::optional<std::int64_t> counted_file_missing_at;
  // There, a byte other than 0 stands within the image, and a data block's
  // code where that file's data block would begin: the header block is
  // there, with a broken code (byte_at_files_end).
  bool counted_file_code_broken = false;
  // Where the files end (after the last one's blocks, or where a counted
  // one is missing), and the image's byte there.
  std::int64_t files_end = 0;
  std::uint8_t byte_at_files_end = 0;
  // There, a file header block's code whose file would end past the side's
  // end: no hidden file, its bytes the side's rest. Where it would end.
  std::optional<std::int64_t> hidden_file_would_end;

  // The two blocks' codes as the side holds them: 01 and 02 where the
  // blocks stand as they should.
  std::uint8_t disk_info_code() const { return blocks[0]; }
  std::uint8_t file_amount_code() const { return blocks[disk_info_block_size]; }
  std::uint8_t file_count() const { return blocks[disk::file_count]; }
  std::uint8_t byte(int offset) const { return blocks[static_cast<std::size_t>(offset)]; }
  int counted_files_held() const;
  // The disk info block's text at its place, whatever its code.
  bool holds_disk_info_text() const;
  // The image's end cuts the disk info or the file amount block: the
  // side's fields and count are not all the disk's.
  bool header_cut() const { return cut && (cut->block == block_kind::disk_info || cut->block == block_kind::file_amount); }
};

struct image {
  image_form form = image_form::without_header;
  // The image header's 16 bytes as the image holds them; empty without one.
  bytes header;
  std::vector<side> sides;
  std::int64_t size = 0;  // of the image read
  // The first sides of a file larger than a list's sides, read no further:
  // its size is the file's, its sides those a list holds.
  bool read_in_part = false;
};

// A side as a new image starts it: the blocks' codes and the text of the
// disk info block, every field 0, no file.
side new_side();
// A file as a new side starts it: its block code, every field 0.
disk_file new_file();

// Where a decoded file's data are held: copied into the model, or left in
// the image's bytes where they hold them whole, which then must outlive
// the model (an image read only to be compared with takes its size in
// memory once).
enum class file_data { copied, left_in_image };

// The image as it stands. A byte past the image's end reads as 0xFF, and
// the layout is followed whatever the blocks' codes: a side's counted
// files end where a file header block's code is missing, a hidden file
// follows wherever the byte after the last file is that code. Every side
// start that the image holds a byte at is a side.
image decode(std::span<const std::uint8_t> bytes, bool has_image_header, file_data data = file_data::copied);

// How many sides decode() finds in the image, told without reading them.
std::int64_t side_count(std::span<const std::uint8_t> bytes, bool has_image_header);
// How many sides the image's size makes, its last perhaps cut short: the
// sides of the model, or more where the model was read from the first
// bytes of a file too large for a list (its size is the file's).
std::int64_t sides_of_size(const image& model);

// The image's bytes: each side's blocks back to back, with their codes as
// the model holds them (in a QD image each
// followed by its CRC), its rest, and zero bytes to the side's end; an
// image header first where the form has one. A side whose blocks take
// more than a side is written whole: the caller has checked that each fits.
bytes encode(const image& model, image_form form);

// Where a side's last block ends, before its rest, from the side's start:
// the bytes its blocks take in that form, the QD form's CRCs included.
std::int64_t blocks_end(const side& s, const side_form& form);

// A block whose code, within the image, is not the block's own: what the
// BIOS meets when it reads the side, which stops it with its error 22 to
// 25 where it reads that block (a counted file's; the disk info and file
// amount blocks); a hidden file's, which the BIOS never reads, too.
struct wrong_code {
  block_kind block;
  std::uint8_t held;  // the code the image holds
  std::int64_t at;    // image offset of the code
  // The file, by its place in the side's files, for a file's data block;
  // nothing for a header block, which stands where the side's files end.
  std::optional<std::size_t> file;
  bool read_by_bios = true;  // false for a hidden file's

  std::uint8_t own() const;    // 01 to 04
  int bios_error() const;      // 22 to 25
};
// Every such block of the side `side_index`, in the side's order. No code
// past the image's end counts, and no block of a side that holds no
// *NINTENDO-HVC* text.
std::vector<wrong_code> wrong_codes(const image& model, std::size_t side_index);

// Whether the image holds a disk side at all: one that begins with a disk
// information block, *NINTENDO-HVC* after its code (which wrong_codes()
// tells when it is not 01). A file where none does is no image: a text,
// an empty file.
bool holds_a_disk_side(const image& model);

// The data of the first file of that name on the side `side_index` of the
// image decoded from `bytes`, walking from size field to size field while
// a file header block starts within the side and the image: past the
// side's files too, whatever the count and the codes say.
std::optional<bytes> find_file(std::span<const std::uint8_t> bytes, const image& model, std::size_t side_index,
                               std::span<const std::uint8_t> name);
// The names of the files that the same walk meets, in its order.
std::vector<bytes> file_names_on_side(std::span<const std::uint8_t> bytes, const image& model, std::size_t side_index);

}  // namespace disk
