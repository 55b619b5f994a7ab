// The BIOS's power-on over the disk model: the side it boots, its boot
// files loaded one after another into a CPU and a PPU memory, and how the
// boot ends, as one value. The check reads it for an image, the merge for
// the original and the new image side by side; each words it itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/disk_model.h"
#include "shared/memory_ranges.h"

namespace power_on {

// The PPU's memory that the licence check compares with the BIOS's own
// copy of the licence text after the boot files.
inline constexpr disk::address_range licence_area{0x2800, 0x28df};
inline constexpr std::size_t licence_size = 0xe0;
// A program file written into the PPU's registers turns on the NMI, which
// cuts the boot short before the licence check.
inline constexpr disk::address_range ppu_registers{0x2000, 0x3fff};
// Loads into the CPU's memory below 2000 are dummies, but for this page
// and its mirror.
inline constexpr std::array<disk::address_range, 2> kept_low_pages{{{0x0200, 0x02ff}, {0x1200, 0x12ff}}};
inline constexpr disk::address_range low_memory{0x0000, 0x1fff};
// The disk system's RAM.
inline constexpr disk::address_range disk_ram{0x6000, 0xdfff};
inline constexpr std::int64_t cpu_space = 0x10000;
inline constexpr std::int64_t ppu_space = 0x4000;
inline constexpr int program_type = disk::program_file_type;

// What the BIOS reads before the files, and what each code must be.
inline constexpr int error_licence = 20;
inline constexpr int error_check_text = 21;
inline constexpr int error_disk_info_code = 22;
inline constexpr int error_file_amount_code = 23;
inline constexpr int error_file_header_code = 24;
inline constexpr int error_file_data_code = 25;

using licence_bytes = std::array<std::uint8_t, licence_size>;

// A memory as the boot files leave it: each address's byte and the boot
// file (its position on the side) that put it there last.
class memory {
 public:
  explicit memory(std::int64_t size) : bytes_(static_cast<std::size_t>(size)), from_(static_cast<std::size_t>(size), -1) {}

  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
  std::optional<std::uint8_t> at(std::int64_t address) const;
  std::optional<std::size_t> from(std::int64_t address) const;
  void store(std::int64_t address, std::uint8_t value, std::size_t file);

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<int> from_;
};

enum class ending {
  no_boot_side,    // no side has side number 0 and disk number 0
  skipped,         // a boot file cut the boot short: the game runs
  licence_loaded,  // the licence data stand at 2800-28df: the game runs
  stopped,         // the BIOS stops with `error`
};

struct outcome {
  ending end = ending::no_boot_side;
  int error = 0;                     // when stopped: 20 to 25
  std::optional<std::size_t> side;   // the side it boots, by its index
  // Its counted files of an ID up to the boot file code that the image
  // holds whole, in the side's order (positions on the side), and of
  // them those the BIOS loaded:
  // up to the one that cut the boot short, or to where it stopped.
  std::vector<std::size_t> boot_files;
  std::vector<std::size_t> loaded;
  std::optional<std::size_t> skip;        // the file that cut the boot short
  std::optional<std::int64_t> skip_at;    // its first address in the PPU's registers
  std::optional<std::size_t> stop_file;   // error 25: the file whose data block it is
  std::uint8_t code_found = 0;            // errors 22 to 25: the code that stands there
  // Error 20: the first stretch of the licence area that no boot file
  // loaded, or (against a known licence text) that differs from it.
  std::optional<disk::address_range> licence_fault;
  memory cpu{cpu_space};
  memory ppu{ppu_space};

  bool boots() const { return end == ending::skipped || end == ending::licence_loaded; }
  // The 224 bytes at 2800-28df, when boot files loaded every one.
  std::optional<licence_bytes> licence_data() const;
  // The boot files whose bytes stand in the licence area, in the side's order.
  std::vector<std::size_t> licence_files() const;
};

// Whether the file loads into the CPU's memory or into the PPU's.
constexpr bool loads_into_cpu(int type) { return type == program_type; }

// The side the BIOS boots: the first of side number 0 and disk number 0,
// one that begins with the disk information block's code before others.
std::optional<std::size_t> boot_side(const disk::image& image);

// The power-on of the image. The blocks' codes are those the disk
// model finds wrong (disk::wrong_codes), where the BIOS reads them; a file
// the image cuts short loads nothing. The model does not hold the BIOS's copy of
// the licence text: given `licence_text` (an original's), the licence
// data load when the area holds those bytes; without it, when the boot
// files cover all 224.
outcome boot(const disk::image& image, const std::optional<licence_bytes>& licence_text = std::nullopt);

}  // namespace power_on
