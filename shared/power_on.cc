#include "shared/power_on.h"

#include <algorithm>

#include "shared/disk_layout.h"

namespace power_on {

std::optional<std::uint8_t> memory::at(std::int64_t address) const {
  if (address < 0 || address >= size() || from_[static_cast<std::size_t>(address)] < 0) return std::nullopt;
  return bytes_[static_cast<std::size_t>(address)];
}

std::optional<std::size_t> memory::from(std::int64_t address) const {
  if (address < 0 || address >= size() || from_[static_cast<std::size_t>(address)] < 0) return std::nullopt;
  return static_cast<std::size_t>(from_[static_cast<std::size_t>(address)]);
}

void memory::store(std::int64_t address, std::uint8_t value, std::size_t file) {
  if (address < 0 || address >= size()) return;
  bytes_[static_cast<std::size_t>(address)] = value;
  from_[static_cast<std::size_t>(address)] = static_cast<int>(file);
}

std::optional<licence_bytes> outcome::licence_data() const {
  licence_bytes data{};
  for (std::size_t i = 0; i < licence_size; ++i) {
    const auto b = ppu.at(licence_area.first + static_cast<std::int64_t>(i));
    if (!b) return std::nullopt;
    data[i] = *b;
  }
  return data;
}

std::vector<std::size_t> outcome::licence_files() const {
  std::vector<std::size_t> files;
  for (std::int64_t a = licence_area.first; a <= licence_area.last; ++a) {
    if (const auto f = ppu.from(a); f && std::find(files.begin(), files.end(), *f) == files.end()) files.push_back(*f);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::size_t> boot_side(const disk::image& image) {
  std::optional<std::size_t> found;
  for (std::size_t s = 0; s < image.sides.size(); ++s) {
    const disk::side& side = image.sides[s];
    if (side.byte(disk::side_number) != 0 || side.byte(disk::disk_number) != 0) continue;
    if (side.disk_info_code() == disk::disk_info_block_code) return s;
    if (!found) found = s;
  }
  return found;
}

namespace {

bool kept_below_2000(std::int64_t address) {
  return std::any_of(kept_low_pages.begin(), kept_low_pages.end(),
                     [&](const disk::address_range& page) { return page.holds(address); });
}

void stop(outcome& out, int error, std::uint8_t found, std::optional<std::size_t> file = std::nullopt) {
  out.end = ending::stopped;
  out.error = error;
  out.code_found = found;
  out.stop_file = file;
}

// The code of that kind of block that the decode found wrong, where the
// BIOS reads it: of the side's own blocks, or of the counted file `file`.
const disk::wrong_code* wrong(const std::vector<disk::wrong_code>& codes, disk::block_kind block,
                              std::optional<std::size_t> file = std::nullopt) {
  for (const disk::wrong_code& c : codes) {
    if (c.block == block && c.file == file && c.read_by_bios) return &c;
  }
  return nullptr;
}

// Where the BIOS stops on the side's own blocks before its files, in the
// order it reads them: the disk information block's code, its check text,
// the file amount block's code.
bool stops_on_side_blocks(const disk::side& side, const std::vector<disk::wrong_code>& codes, outcome& out) {
  if (const auto* c = wrong(codes, disk::block_kind::disk_info)) {
    stop(out, c->bios_error(), c->held);
    return true;
  }
  for (std::size_t i = 0; i < disk::nintendo_text.size(); ++i) {
    if (side.byte(static_cast<int>(1 + i)) != static_cast<std::uint8_t>(disk::nintendo_text[i])) {
      stop(out, error_check_text, 0);
      return true;
    }
  }
  if (const auto* c = wrong(codes, disk::block_kind::file_amount)) {
    stop(out, c->bios_error(), c->held);
    return true;
  }
  return false;
}

// Loads the file's data where its type sends them; true when a program
// file wrote into the PPU's registers.
bool load(const disk::disk_file& file, std::size_t at, outcome& out) {
  const std::int64_t first = file.load_address();
  bool skipped = false;
  const std::span<const std::uint8_t> data = file.contents();
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::int64_t address = first + static_cast<std::int64_t>(i);
    const std::uint8_t value = data[i];
    if (!loads_into_cpu(file.type())) {
      out.ppu.store(address, value, at);
    } else if (ppu_registers.holds(address)) {
      if (!skipped) out.skip_at = address;
      skipped = true;
    } else if (disk_ram.holds(address) || (low_memory.holds(address) && kept_below_2000(address))) {
      out.cpu.store(address, value, at);
    }
  }
  return skipped;
}

// The first stretch of the licence area that is not loaded, or that
// differs from the text when one is known.
std::optional<disk::address_range> licence_fault(const outcome& out, const std::optional<licence_bytes>& text) {
  const auto wrong = [&](std::int64_t a) {
    const auto b = out.ppu.at(a);
    return !b || (text && *b != (*text)[static_cast<std::size_t>(a - licence_area.first)]);
  };
  std::int64_t a = licence_area.first;
  while (a <= licence_area.last && !wrong(a)) ++a;
  if (a > licence_area.last) return std::nullopt;
  std::int64_t last = a;
  while (last < licence_area.last && wrong(last + 1)) ++last;
  return disk::address_range{a, last};
}

}  // namespace

outcome boot(const disk::image& image, const std::optional<licence_bytes>& licence_text) {
  outcome out;
  out.side = boot_side(image);
  if (!out.side) return out;
  const disk::side& side = image.sides[*out.side];
  const std::uint8_t last_id = side.byte(disk::boot_file);
  for (std::size_t f = 0; f < side.files.size(); ++f) {
    const disk::disk_file& file = side.files[f];
    if (!file.hidden && file.id() <= last_id && file.bytes_past_end == 0) out.boot_files.push_back(f);
  }
  const std::vector<disk::wrong_code> codes = disk::wrong_codes(image, *out.side);
  if (stops_on_side_blocks(side, codes, out)) return out;
  // The BIOS reads every counted file's blocks, a boot file's or another's.
  for (std::size_t f = 0; f < side.files.size(); ++f) {
    const disk::disk_file& file = side.files[f];
    if (file.hidden) break;
    if (const auto* c = wrong(codes, disk::block_kind::file_data, f)) {
      stop(out, c->bios_error(), c->held, f);
      return out;
    }
    // Nothing is judged from what stands for the bytes the image lacks.
    if (file.id() > last_id || file.bytes_past_end > 0) continue;
    out.loaded.push_back(f);
    if (load(file, f, out)) {
      out.end = ending::skipped;
      out.skip = f;
      return out;
    }
  }
  // A counted file's header block with a broken code, where the side's
  // files end.
  if (const auto* c = wrong(codes, disk::block_kind::file_header)) {
    stop(out, c->bios_error(), c->held);
    return out;
  }
  out.licence_fault = licence_fault(out, licence_text);
  if (out.licence_fault) {
    out.end = ending::stopped;
    out.error = error_licence;
  } else {
    out.end = ending::licence_loaded;
  }
  return out;
}

}  // namespace power_on
