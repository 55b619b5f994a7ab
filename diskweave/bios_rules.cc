#include "diskweave/bios_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "diskweave/file_match.h"
#include "platform/path_rules.h"
#include "shared/text.h"

namespace weave {

namespace {

// The licence text that the BIOS compares after the boot files.
constexpr std::int64_t licence_first = 0x2800;
constexpr std::int64_t licence_last = 0x28df;
constexpr std::size_t licence_size = licence_last - licence_first + 1;
// The PPU's registers: a program file loaded into them cuts the boot short.
constexpr std::int64_t registers_first = 0x2000;
constexpr std::int64_t registers_last = 0x3fff;
constexpr int program_type = 0;

// What the BIOS makes of an image at power-on.
struct boot_facts {
  std::optional<std::size_t> side;       // the first side of disk number 0, side number 0
  std::vector<std::size_t> boot_files;   // its counted files whose ID is at most the boot code
  std::array<std::optional<std::uint8_t>, licence_size> licence{};
  std::vector<std::size_t> licence_files;  // the boot files whose bytes stand there last
  bool bypass = false;

  bool covers_licence() const {
    for (const auto& b : licence) {
      if (!b) return false;
    }
    return true;
  }
};

boot_facts boot_of(const disk::image& image) {
  boot_facts facts;
  for (std::size_t s = 0; s < image.sides.size(); ++s) {
    const disk::side& side = image.sides[s];
    if (side.byte(disk::side_number) == 0 && side.byte(disk::disk_number) == 0) {
      facts.side = s;
      break;
    }
  }
  if (!facts.side) return facts;
  const disk::side& side = image.sides[*facts.side];
  std::array<std::optional<std::size_t>, licence_size> from{};
  for (std::size_t f = 0; f < side.files.size(); ++f) {
    const disk::disk_file& file = side.files[f];
    if (file.hidden || file.id() > side.byte(disk::boot_file)) continue;
    facts.boot_files.push_back(f);
    const std::int64_t first = file.load_address();
    const std::span<const std::uint8_t> data = file.contents();
    const std::int64_t last = first + static_cast<std::int64_t>(data.size()) - 1;
    if (data.empty()) continue;
    if (file.type() == program_type) {
      if (first <= registers_last && last >= registers_first) facts.bypass = true;
      continue;
    }
    for (std::int64_t a = std::max(first, licence_first); a <= std::min(last, licence_last); ++a) {
      const auto at = static_cast<std::size_t>(a - licence_first);
      facts.licence[at] = data[static_cast<std::size_t>(a - first)];
      from[at] = f;
    }
  }
  for (const auto& f : from) {
    if (f && std::find(facts.licence_files.begin(), facts.licence_files.end(), *f) == facts.licence_files.end()) {
      facts.licence_files.push_back(*f);
    }
  }
  return facts;
}

// The file's name on the disk, its blanks at the end left out.
std::string name_text(const disk::disk_file& file) {
  std::string shown;
  for (const std::uint8_t b : file.name()) shown += b >= 0x20 && b < 0x7f ? static_cast<char>(b) : '?';
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

// "00.dka (KYODAKU-)".
std::string file_text(const disk::disk_file& file, char letter) {
  return file_names::dump_file_name(file.number(), letter) + " (" + name_text(file) + ")";
}

struct images {
  const disk::image& original;
  const disk::image& built;
  const boot_facts& before;
  const boot_facts& now;
  const std::string& name;
};

// One test of the BIOS, or of the disk checks a game calls, and where its
// facts are written.
struct bios_rule {
  const char* source;
  std::string (*lines)(const images& i);
};

std::string licence_lines(const images& i) {
  if (!i.before.side || !i.before.covers_licence() || i.before.bypass) return {};
  // A new image without a boot side is told by its side and disk numbers;
  // one that now cuts the boot short is not compared.
  if (!i.now.side || i.now.bypass || i.now.licence == i.before.licence) return {};
  const char old_letter = disk::side_letter(static_cast<int>(*i.before.side));
  std::string files;
  for (const std::size_t f : i.before.licence_files) {
    const disk::disk_file& file = i.original.sides[*i.before.side].files[f];
    files += (files.empty() ? "" : "; ") + file_names::dump_file_name(file.number(), old_letter) + ", " +
             name_text(file);
  }
  return text::format("WARNING! Side %c no longer holds ", disk::side_letter(static_cast<int>(*i.now.side))) + i.name +
         "'s licence data at 2800-28df (" + files + "): the BIOS stops with error 20 at power-on.\n";
}

std::string boot_file_lines(const images& i) {
  if (!i.before.side || !i.now.side || *i.before.side != *i.now.side) return {};
  const std::size_t s = *i.now.side;
  const char letter = disk::side_letter(static_cast<int>(s));
  const disk::side& old_side = i.original.sides[s];
  const disk::side& new_side = i.built.sides[s];
  const side_match match = match_files(old_side, new_side);
  const auto loads = [](const std::vector<std::size_t>& files, std::size_t f) {
    return std::find(files.begin(), files.end(), f) != files.end();
  };
  std::string lines;
  const std::uint8_t code = new_side.byte(disk::boot_file);
  for (std::size_t f = 0; f < new_side.files.size(); ++f) {
    const disk::disk_file& file = new_side.files[f];
    const auto& o = match.original_of[f];
    const bool loaded_before = o && loads(i.before.boot_files, *o);
    const bool loaded_now = loads(i.now.boot_files, f);
    if (loaded_now && !loaded_before) {
      lines += text::format("Side %c now loads ", letter) + file_text(file, letter) +
               text::format(" at power-on: its ID %02x is at most the boot code %02x.\n", file.id(), code);
    } else if (loaded_before && !loaded_now) {
      lines += text::format("Side %c no longer loads ", letter) + file_text(file, letter) + " at power-on: " +
               (file.hidden ? std::string("it is past the file count.\n")
                            : text::format("its ID %02x is above the boot code %02x.\n", file.id(), code));
    }
  }
  for (const std::size_t g : match.gone) {
    if (!loads(i.before.boot_files, g)) continue;
    lines += text::format("Side %c no longer loads ", letter) + file_text(old_side.files[g], letter) +
             " at power-on: it is not in the new image.\n";
  }
  return lines;
}

// The fields of a side's disk ID that a game's check compares, each with
// the error it gives.
struct id_field {
  const char* name;
  int offset;
  int length;
  int error;
};

constexpr std::array<id_field, 7> id_fields{{
    {"licensee code", disk::maker, 1, 4},
    {"game name and type", disk::disk_name, disk::disk_name_length, 5},
    {"version", disk::version, 1, 6},
    {"side number", disk::side_number, 1, 7},
    {"disk number", disk::disk_number, 1, 8},
    {"disk type", disk::error_9, 1, 9},
    {"byte after the disk type", disk::error_10, 1, 10},
}};

std::string disk_id_lines(const images& i) {
  std::string lines;
  const std::size_t both = std::min(i.original.sides.size(), i.built.sides.size());
  for (std::size_t s = 0; s < both; ++s) {
    const disk::side& before = i.original.sides[s];
    const disk::side& now = i.built.sides[s];
    const char letter = disk::side_letter(static_cast<int>(s));
    for (const id_field& field : id_fields) {
      std::string old_value;
      std::string new_value;
      for (int k = 0; k < field.length; ++k) {
        old_value += text::format("%02x", before.byte(field.offset + k));
        new_value += text::format("%02x", now.byte(field.offset + k));
      }
      if (old_value == new_value) continue;
      lines += text::format("WARNING! Side %c's %s is now %s, %s in ", letter, field.name, new_value.c_str(),
                            old_value.c_str()) +
               i.name + text::format(": a game that checks it stops with error %02d", field.error);
      const bool boot_number = field.offset == disk::side_number || field.offset == disk::disk_number;
      if (boot_number && i.before.side == s && now.byte(field.offset) != 0) {
        lines += "; the BIOS no longer boots it at power-on";
      }
      lines += ".\n";
    }
  }
  return lines;
}

// The facts of the BIOS as the NESdev Wiki's "FDS BIOS" and "FDS disk
// format" pages give them, as they stood in 2026.
constexpr std::array<bios_rule, 3> rules{{
    // After the boot files, PPU 2800-28df must hold the BIOS's copy of the
    // licence text (error 20), unless a program file loaded into the PPU's
    // registers cut the boot short; files of other types load into the PPU.
    {"FDS BIOS: boot, licence check", licence_lines},
    // The boot files: the counted files of the side of disk 0, side 0,
    // whose ID is at most the boot read file code, in the side's order.
    {"FDS BIOS: boot files", boot_file_lines},
    // CheckDiskHeader: each field of the disk ID the game passes, errors
    // 04 to 10; the BIOS boots only side 0 of disk 0.
    {"FDS BIOS: disk ID check", disk_id_lines},
}};

}  // namespace

std::string bios_warnings(const disk::image& original, const disk::image& built, const std::string& name) {
  const boot_facts before = boot_of(original);
  const boot_facts now = boot_of(built);
  const images i{original, built, before, now, name};
  std::string lines;
  for (const bios_rule& rule : rules) lines += rule.lines(i);
  return lines;
}

}  // namespace weave
