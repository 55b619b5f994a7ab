#include "diskweave/load_rules.h"

#include <array>
#include <cstdint>
#include <optional>

#include "shared/disk_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

// A side as the loaders see it.
struct side_facts {
  char letter;
  int files;       // rebuilt, counted and hidden
  int file_count;  // the file amount block's
  std::int64_t blocks_end;
  int side_size;

  // FDSKey writes a side to the drive from a buffer, each block with its
  // CRC and a gap of 122 bytes between blocks, behind a lead-in gap of
  // 3537 bytes.
  std::int64_t with_gaps() const {
    const std::int64_t blocks = 2 + 2 * std::int64_t{files};
    return 3537 - 122 + blocks_end + (2 + 122) * blocks;
  }
};

constexpr int fdskey_buffer = 66560;
// A side this full still loads when its count is its files: the device
// then stops reading after the last counted file.
constexpr int fdskey_nearly_full = 66420;
constexpr int fdskey_most_files = 127;

using warning = std::optional<std::string>;

// One rule of one loader: either of the image (its side count) or of each
// side. qd_too: it holds for QD images as well; only Mesen loads those.
struct load_rule {
  const char* loaders;
  bool qd_too;
  warning (*of_image)(int side_count);
  warning (*of_side)(const side_facts& side);
};

// Each rule as read in the loader's code, as it stood in 2026: MAME's FDS
// floppy format and disk system code, FCEUX's fds.cpp, Mesen 2's FDS
// loader, ares's famicom-disk code, FDSKey's fdsemu.c. The image's rules
// come first on the console, then each side's in this order.
constexpr std::array<load_rule, 7> rules{{
    // MAME's format takes 1, 2 or 4 sides; more than 4, the next rule.
    {"MAME", false,
     [](int side_count) -> warning {
       if (side_count == 1 || side_count == 2 || side_count >= 4) return std::nullopt;
       return text::format("WARNING! MAME takes images of 1, 2 or 4 sides; this one has %d.\n", side_count);
     },
     nullptr},
    // Each keeps at most 4 sides.
    {"MAME, ares, FCEUX", false,
     [](int side_count) -> warning {
       if (side_count <= 4) return std::nullopt;
       return text::format("WARNING! MAME, ares and FCEUX use at most 4 sides; this image has %d.\n", side_count);
     },
     nullptr},
    // ares stops taking sides at the first one without a file.
    {"ares", false, nullptr,
     [](const side_facts& side) -> warning {
       if (side.files > 0) return std::nullopt;
       return text::format("WARNING! Side %c holds no file: ares drops it and every side after it.\n", side.letter);
     }},
    {"FDSKey", false, nullptr,
     [](const side_facts& side) -> warning {
       if (side.files <= fdskey_most_files) return std::nullopt;
       return text::format("WARNING! Side %c holds %d files; FDSKey takes at most %d.\n", side.letter, side.files,
                           fdskey_most_files);
     }},
    {"FDSKey", false, nullptr,
     [](const side_facts& side) -> warning {
       if (side.with_gaps() <= fdskey_buffer) return std::nullopt;
       return text::format("WARNING! Side %c takes %lld bytes with its gaps; FDSKey holds %d.\n", side.letter,
                           static_cast<long long>(side.with_gaps()), fdskey_buffer);
     }},
    // Only below the buffer's size: a side beyond it has its warning above.
    {"FDSKey", false, nullptr,
     [](const side_facts& side) -> warning {
       const std::int64_t size = side.with_gaps();
       if (size <= fdskey_nearly_full || size > fdskey_buffer || side.file_count <= side.files) return std::nullopt;
       return text::format("WARNING! Side %c counts %d files and holds %d: FDSKey refuses it this full (%lld bytes "
                           "with its gaps).\n",
                           side.letter, side.file_count, side.files, static_cast<long long>(size));
     }},
    // Mesen reads a block only when a byte follows it on the side; a rest
    // after the files is no block.
    {"Mesen", true, nullptr,
     [](const side_facts& side) -> warning {
       if (side.blocks_end != side.side_size) return std::nullopt;
       return text::format("WARNING! Side %c's last block ends at the side's last byte; Mesen drops that block.\n",
                           side.letter);
     }},
}};

}  // namespace

std::string load_warnings(const merge_summary& merge) {
  const int side_count = static_cast<int>(merge.sides.size());
  std::string lines;
  for (const load_rule& rule : rules) {
    if (!rule.of_image || (merge.qd && !rule.qd_too)) continue;
    if (const warning line = rule.of_image(side_count)) lines += *line;
  }
  for (const rebuilt_side& side : merge.sides) {
    const side_facts facts{side.letter, static_cast<int>(side.files.size()), side.file_count, side.blocks_end,
                           merge.qd ? disk::qd_form.size : disk::fds_form.size};
    for (const load_rule& rule : rules) {
      if (!rule.of_side || (merge.qd && !rule.qd_too)) continue;
      if (const warning line = rule.of_side(facts)) lines += *line;
    }
  }
  return lines;
}

}  // namespace weave
