// Where an image will not load: the rules of the emulators and of FDSKey
// that an image can break, as values. The merge warns of them on the image
// it writes, the check on the image it reads; each words them itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace loaders {

// FDSKey writes a side to the drive from a buffer of this many bytes.
inline constexpr int fdskey_buffer = 66560;
// A side this full still loads when its count is its files: the device
// then stops reading after the last counted file.
inline constexpr int fdskey_nearly_full = 66420;
inline constexpr int fdskey_most_files = 127;

// A side as the loaders see it.
struct side_facts {
  int files = 0;       // counted and hidden
  int file_count = 0;  // the file amount block's
  std::int64_t blocks_end = 0;  // from the side's start, before its rest
  int side_size = 0;

  // FDSKey's buffer holds each block with its CRC and a gap of 122 bytes
  // between blocks, behind a lead-in gap of 3537 bytes.
  std::int64_t with_gaps() const {
    const std::int64_t blocks = 2 + 2 * std::int64_t{files};
    return 3537 - 122 + blocks_end + (2 + 122) * blocks;
  }
};

// The container as the loaders see it: the image's bytes, its header and
// its start.
struct image_facts {
  std::int64_t size = 0;
  bool has_header = false;
  std::uint8_t header_side_count = 0;  // byte 4 of the header
  // Without a header: whether it begins with a disk info block's code and text.
  bool begins_with_disk_info = true;
  // With one: whether it begins with FDS and 1a, and whether the file
  // begins with the disk info block's code and text all the same, where
  // the header stands.
  bool header_magic = true;
  bool file_begins_with_disk_info = false;
};

enum class rule {
  // The sides and their count; the merge's image is judged by these.
  mame_side_count,       // MAME: 1, 2 or 4 sides
  more_than_four_sides,  // MAME, ares, FCEUX: at most 4 kept
  side_without_file,     // ares drops it and every side after it
  fdskey_most_files,     // FDSKey: at most 127 files a side
  fdskey_buffer,         // FDSKey: the side with its gaps fits the buffer
  fdskey_count_full,     // FDSKey: a count above the files on a side this full
  mesen_last_byte,       // Mesen drops a block that ends at the side's last byte
  // The container, as an image read holds it.
  not_whole_sides,    // MAME, FDSKey, Nestopia: a whole number of sides
  header_side_count,  // FCEUX, Nestopia, Mesen, puNES trust byte 4 over the size
  header_no_side,     // byte 4 is 0: Nestopia refuses it, Mesen divides by 0
  headerless_start,   // FCEUX, Nestopia, Mesen need 01 and the text first
  header_magic,       // FCEUX, Nestopia, Mesen: a header begins FDS 1a, or it is none
  under_one_side,     // Mesen: a file without a header under one side, a division by 0
};

// The loaders that a rule is theirs, as the messages name them.
const char* loaders_of(rule r);

// One rule broken: of the image (no side), or of one side.
struct rule_break {
  rule broken;
  std::optional<int> side;  // index
};

// The rules of the sides and their count that an image of these sides
// breaks, the image's first, then each side's in side order. In a QD
// image only Mesen's rules hold: only Mesen loads those.
std::vector<rule_break> side_rule_breaks(std::span<const side_facts> sides, bool qd);

// The container's rules that an image of `side_count` sides (each side
// start that it holds a byte at) breaks. They hold for plain images only.
std::vector<rule_break> container_rule_breaks(const image_facts& image, int side_count);

}  // namespace loaders
