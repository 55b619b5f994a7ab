// Builds FDS images (and the file lists the splitter should write for them)
// from a few lines of description, for tests, the demo and the benchmark:
// plain images, and QD images, whose blocks are each followed by a CRC
// that this builder computes on its own, as drive emulators do.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

#include "shared/disk_layout.h"

namespace fixture {

struct disk_file {
  std::uint8_t number = 0;
  std::uint8_t id = 0;
  std::string name = "FILE    ";  // 8 bytes, as they stand on the disk
  std::uint16_t ram = 0;
  std::uint8_t type = 0;
  bytes data;
  // The blocks' codes, as a damaged disk may hold others.
  std::uint8_t header_code = disk::file_header_block_code;
  std::uint8_t data_code = disk::file_data_block_code;
};

struct side {
  std::uint8_t maker = 0x31;
  std::string disk_name = "ABC ";  // 4 bytes
  std::uint8_t version = 0;
  std::uint8_t side_number = 0;
  std::uint8_t disk_number = 0;
  std::uint8_t error_9 = 0;
  std::uint8_t error_10 = 0;
  std::uint8_t boot_file = 0x0f;
  std::array<std::uint8_t, 5> unknown_5{0xff, 0xff, 0xff, 0xff, 0xff};
  std::array<std::uint8_t, 3> release{1, 2, 3};
  std::array<std::uint8_t, 3> created{4, 5, 6};
  std::array<std::uint8_t, 19> unknown_19{};
  std::vector<disk_file> files;
  int hidden = 0;                   // the last `hidden` files are outside the count
  std::optional<int> file_count;    // the count byte, when not files - hidden
  bytes rest;                       // data kept after the files, before the zero fill
  // The blocks' codes, as a damaged disk may hold others.
  std::uint8_t disk_info_code = disk::disk_info_block_code;
  std::uint8_t file_amount_code = disk::file_amount_block_code;

  int counted() const { return file_count.value_or(static_cast<int>(files.size()) - hidden); }
  // The side's blocks, back to back (in a QD side each followed by its
  // CRC), then its rest, without the zero fill.
  bytes blocks(const disk::side_form& form = disk::fds_form) const;
  // The blocks zero-filled to a whole side.
  bytes whole(const disk::side_form& form = disk::fds_form) const;
  // Bytes that the side's blocks take: the side header and each file (in
  // a QD side their CRCs too); the rest not counted.
  int used(const disk::side_form& form = disk::fds_form) const;
  // What the splitter saves to the side's rest file: from where the side's
  // files end (right after the file amount block when its count is 0) to
  // the last non-zero byte of the side; empty when the side has no rest.
  bytes expected_rest(const disk::side_form& form = disk::fds_form) const;
  // Bytes that the splitter counts for the side: all but the file count.
  int tally() const { return used() - 1; }
};

// Bytes that a file takes on its side: its header block, its data block's
// code and its data.
int file_bytes(std::size_t size);

// File number `number`, of `size` bytes: its ID, its name ("FILE", the
// number's last digit, blanks to 8 bytes), its RAM address and its data
// all follow from the number, and differ from each other.
disk_file numbered_file(std::uint8_t number, std::size_t size, std::uint8_t type = 0);

// A side with these files, the last `hidden` of them outside the count.
side with_files(std::vector<disk_file> files, int hidden = 0);

// Whole sides, behind an image header when asked.
bytes image(const std::vector<side>& sides, bool image_header);
// Whole sides in the QD form: 65536 bytes each, no image header.
bytes qd_image(const std::vector<side>& sides);

// A block's CRC as a QD side stores it, computed as drive emulators do:
// the register starts at 0x8000, takes the block's bits and then 16 zero
// bits.
std::uint16_t qd_block_crc(const bytes& block);

// The file list that the splitter writes for such an image, written out
// from the field values by the list's layout.
bytes expected_list(const std::vector<side>& sides, bool image_header);

// The sides after the edit, as a test writes the change it is about.
std::vector<side> edited(std::vector<side> sides, const std::function<void(std::vector<side>&)>& edit);

// Writes the file, making its folder first; false when it cannot.
bool write_file(const std::string& path, const bytes& data);

bytes to_bytes(const std::string& text);
std::string to_string(const bytes& data);

// n bytes of a repeating, file-specific pattern.
bytes pattern(std::size_t n, std::uint8_t seed);
// n bytes that repeat nothing, neither themselves nor another seed's.
bytes noise(std::size_t n, std::uint32_t seed);
// n bytes of a game's text: words of a small vocabulary, blanks and line
// ends, as often alike as the lines of a script are.
bytes script_text(std::size_t n, std::uint32_t seed);

// A side as a real homebrew disk has it: its count says 6, but it holds 5
// files, numbered 0 to 4, then zero bytes to the side's end.
side count_above_files_side();

// The demo's sample: two sides behind an image header, files of each type,
// one hidden file.
std::vector<side> sample_sides();

// The 104 bytes of new text that the README's edit cycle adds to its bank.
inline constexpr std::string_view edit_cycle_text =
    "THE KING HAS SENT FOR YOU. TAKE THE SWORD AND THE KEY, AND FIND THE DOOR OF THE DARK TOWER IN THE NORTH.";

// Two sides as a game has them: a licence screen, a program, its
// characters, two banks in the disk system's RAM; on side b a level.
// The boot code loads the licence screen and the program.
std::vector<side> game_sides();

}  // namespace fixture
