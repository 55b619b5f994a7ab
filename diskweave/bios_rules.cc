#include "diskweave/bios_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "diskweave/file_match.h"
#include "platform/path_rules.h"
#include "shared/memory_ranges.h"
#include "shared/power_on.h"
#include "shared/text.h"

namespace weave {

namespace {

using power_on::outcome;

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

bool holds(const std::vector<std::size_t>& files, std::size_t f) {
  return std::find(files.begin(), files.end(), f) != files.end();
}

std::string and_list(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

struct images {
  const disk::image& original;
  const disk::image& built;
  const outcome& before;
  const outcome& now;  // its licence data judged against the original's
  const std::string& name;
};

// The power-on of the original's boot side beside the new image's: their
// files matched by number, each named as each image names it.
class boots {
 public:
  explicit boots(const images& i) : i_(i) {
    if (!i.before.side || !i.now.side) return;
    const side_match match = match_files(old_side(), new_side());
    new_of_.resize(old_side().files.size());
    old_of_ = match.original_of;
    for (std::size_t f = 0; f < old_of_.size(); ++f) {
      if (old_of_[f]) new_of_[*old_of_[f]] = f;
    }
  }

  std::string lines() const {
    const outcome& b = i_.before;
    const outcome& n = i_.now;
    if (!b.side) return n.side ? now_line() : std::string();
    if (!n.side) return no_boot_side();
    if (!b.boots()) return b.end == n.end && b.error == n.error ? std::string() : now_line();
    if (!n.boots()) return stop_warnings();
    return way_lines() + boot_file_lines();
  }

 private:
  const disk::side& old_side() const { return i_.original.sides[*i_.before.side]; }
  const disk::side& new_side() const { return i_.built.sides[*i_.now.side]; }
  char old_letter() const { return disk::side_letter(static_cast<int>(*i_.before.side)); }
  char letter() const { return disk::side_letter(static_cast<int>(*i_.now.side)); }
  std::uint8_t boot_code() const { return new_side().byte(disk::boot_file); }

  // A file of the new side, and its name in the original when that differs.
  std::string named_new(std::size_t f) const {
    const disk::disk_file& file = new_side().files[f];
    std::string shown = file_text(file, letter());
    const auto o = old_of_[f];
    if (!o) return shown;
    const disk::disk_file& before = old_side().files[*o];
    const std::string old_dump = file_names::dump_file_name(before.number(), old_letter());
    const bool same_dump = old_dump == file_names::dump_file_name(file.number(), letter());
    if (same_dump && name_text(before) == name_text(file)) return shown;
    shown.pop_back();  // the parenthesis, which the original's name goes into
    return shown + "; " + (same_dump ? "" : old_dump + ", ") + name_text(before) + " in " + i_.name + ")";
  }

  // A file of the original side, by its name in the new image when it is there.
  std::string named_old(std::size_t o) const {
    if (const auto m = new_of_[o]) return named_new(*m);
    return file_text(old_side().files[o], old_letter()) + " of " + i_.name;
  }

  // Why the BIOS no longer loads the original's boot file `o`; nothing
  // when it does.
  std::optional<std::string> not_loaded(std::size_t o) const {
    const auto m = new_of_[o];
    if (!m) return "it is not in the new image";
    const disk::disk_file& file = new_side().files[*m];
    if (file.hidden) return "it is past the file count";
    if (file.id() > boot_code()) return text::format("its ID %02x is above the boot code %02x", file.id(), boot_code());
    if (holds(i_.now.loaded, *m)) return std::nullopt;
    if (i_.now.skip) return file_text(new_side().files[*i_.now.skip], letter()) + " cuts the boot short before it";
    return "the BIOS stops before it";
  }

  // Where a loaded file's data now go.
  std::string loads_now(std::size_t m) const {
    const disk::disk_file& file = new_side().files[m];
    const auto range = disk::loaded_range(file.load_address(), static_cast<std::int64_t>(file.data.size()));
    if (!range) return "it is now empty";
    return "it now loads at " + disk::range_text(*range) +
           (power_on::loads_into_cpu(file.type()) ? " in the CPU's memory" : " in the PPU's memory");
  }

  // Why the original's skip `o` no longer cuts the boot short.
  std::string skip_lost(std::size_t o) const {
    if (const auto why = not_loaded(o)) return *why;
    return loads_now(*new_of_[o]);
  }

  std::string licence_names(const outcome& o, const disk::side& side, char side_letter) const {
    std::vector<std::string> names;
    for (const std::size_t f : o.licence_files()) names.push_back(file_text(side.files[f], side_letter));
    return and_list(names) + (names.size() == 1 ? " loads" : " load") + " the licence data at 2800-28df";
  }

  // How the new image boots: "04.dka (BYPASS) cuts the boot short before
  // the licence check".
  std::string how_now() const {
    if (i_.now.skip) return named_new(*i_.now.skip) + " cuts the boot short before the licence check";
    return licence_names(i_.now, new_side(), letter());
  }

  std::string how_before() const {
    const outcome& b = i_.before;
    if (!b.side) return i_.name + " has no side 0 of disk 0";
    if (b.boots()) return i_.name + " boots";
    return i_.name + text::format(" stops with error %d", b.error);
  }

  // The original does not boot, and the new image boots, or stops otherwise.
  std::string now_line() const {
    const outcome& n = i_.now;
    if (n.boots()) return text::format("Side %c now boots at power-on: ", letter()) + how_now() + ", where " + how_before() + ".\n";
    return text::format("Side %c now stops with error %d at power-on, where ", letter(), n.error) + how_before() + ".\n";
  }

  std::string no_boot_side() const {
    // The side the original boots is there, its side or disk number
    // changed: the disk ID's line tells it.
    if (*i_.before.side < i_.built.sides.size()) return {};
    return text::format("WARNING! The new image holds no side 0 of disk 0, which side %c of ", old_letter()) + i_.name +
           " is: the BIOS boots none at power-on.\n";
  }

  // The original boots, the new image stops: one line a cause.
  std::string stop_warnings() const {
    const outcome& n = i_.now;
    const std::string stops = text::format("the BIOS stops with error %d at power-on.\n", n.error);
    const std::string head = text::format("WARNING! Side %c", letter());
    switch (n.error) {
      case power_on::error_check_text:
        return head + "'s disk information block no longer holds *NINTENDO-HVC*: " + stops;
      case power_on::error_disk_info_code:
        return head + text::format(" now begins with %02x, not with the disk information block's code %02x: ",
                                   n.code_found, disk::disk_info_block_code) + stops;
      case power_on::error_file_amount_code:
        return head + text::format("'s file amount block's code is now %02x, not %02x: ", n.code_found,
                                   disk::file_amount_block_code) + stops;
      case power_on::error_file_header_code:
        return head + text::format(" now has %02x for the file header block's code %02x of its counted file %d: ",
                                   n.code_found, disk::file_header_block_code, new_side().counted_files_held() + 1) +
               stops;
      case power_on::error_file_data_code:
        return head + "'s " + named_new(*n.stop_file) +
               text::format(" now has %02x for its file data block's code %02x: ", n.code_found,
                            disk::file_data_block_code) + stops;
      default: {
        const std::string lines = skip_warning(stops) + licence_warnings(stops);
        if (!lines.empty()) return lines;
        // No file of the original to name: the stretch that the new image lacks.
        return head + " no longer holds the licence data at " + disk::range_text(*n.licence_fault) + ": " + stops;
      }
    }
  }

  std::string skip_warning(const std::string& stops) const {
    const auto o = i_.before.skip;
    if (!o) return {};
    return text::format("WARNING! Side %c's ", letter()) + named_old(*o) +
           " no longer cuts the boot short before the licence check: " + skip_lost(*o) + "; " + stops;
  }

  // The licence data as the original's boot files leave them, against the
  // new image's: for each stretch that differs, the file that put the
  // original's bytes there, or the new file that now loads over them.
  std::string licence_warnings(const std::string& stops) const {
    const outcome& b = i_.before;
    const outcome& n = i_.now;
    if (!b.licence_data()) return {};
    const auto licence = *b.licence_data();
    std::map<std::size_t, std::vector<std::int64_t>> lost;  // by the original's file
    std::map<std::size_t, std::vector<std::int64_t>> over;  // by the new file
    for (std::int64_t a = power_on::licence_area.first; a <= power_on::licence_area.last; ++a) {
      const auto value = n.ppu.at(a);
      if (value && *value == licence[static_cast<std::size_t>(a - power_on::licence_area.first)]) continue;
      const std::size_t o = *b.ppu.from(a);
      const auto owner = n.ppu.from(a);
      if (owner && owner != new_of_[o]) {
        over[*owner].push_back(a);
      } else {
        lost[o].push_back(a);
      }
    }
    std::string lines;
    for (const auto& [o, addresses] : lost) {
      const auto m = new_of_[o];
      const disk::disk_file& before = old_side().files[o];
      const bool in_place = m && holds(n.loaded, *m) && !power_on::loads_into_cpu(new_side().files[*m].type()) &&
                            new_side().files[*m].load_address() == before.load_address();
      if (in_place) {
        lines += text::format("WARNING! Side %c no longer holds ", letter()) + i_.name +
                 "'s licence data at 2800-28df (" + file_names::dump_file_name(before.number(), letter()) + ", " +
                 name_text(new_side().files[*m]) + "): " + stops;
        continue;
      }
      const auto why = not_loaded(o);
      lines += text::format("WARNING! Side %c no longer loads ", letter()) + i_.name +
               "'s licence data at 2800-28df from " + named_old(o) + ": " + (why ? *why : loads_now(*m)) + "; " + stops;
    }
    for (const auto& [f, addresses] : over) {
      lines += text::format("WARNING! Side %c's ", letter()) + named_new(f) + " now loads over " + i_.name +
               "'s licence data at " + disk::range_text({addresses.front(), addresses.back()}) + ": " + stops;
    }
    return lines;
  }

  // Both boot: how, where that changed.
  std::string way_lines() const {
    const outcome& b = i_.before;
    const outcome& n = i_.now;
    const std::string head = text::format("Side %c", letter());
    if (b.skip && !n.skip) {
      return head + " no longer skips the licence check at power-on with " + named_old(*b.skip) + ": " +
             skip_lost(*b.skip) + "; " + how_now() + ".\n";
    }
    if (n.skip && (!b.skip || new_of_[*b.skip] != n.skip)) {
      std::string line = head + " now skips the licence check at power-on: " + how_now();
      if (b.skip) line += ", where " + file_text(old_side().files[*b.skip], old_letter()) + " does in " + i_.name;
      return line + ".\n";
    }
    return {};
  }

  // Both boot: the files that the BIOS now loads, or no longer loads; a
  // skip that the line of the way names is not named again.
  std::string boot_file_lines() const {
    const outcome& b = i_.before;
    const outcome& n = i_.now;
    const bool way_told = !way_lines().empty();
    std::string lines;
    for (std::size_t f = 0; f < new_side().files.size(); ++f) {
      const auto o = old_of_[f];
      if (!holds(n.loaded, f) || (o && holds(b.loaded, *o)) || (way_told && n.skip == f)) continue;
      const disk::disk_file& file = new_side().files[f];
      std::string why = text::format("its ID %02x is at most the boot code %02x", file.id(), boot_code());
      if (o && old_side().files[*o].hidden) {
        why = "it is now within the file count";
      } else if (o && holds(b.boot_files, *o)) {
        why = b.skip ? "the boot is no longer cut short before it" : "the BIOS no longer stops before it";
      }
      lines += text::format("Side %c now loads ", letter()) + file_text(file, letter()) + " at power-on: " + why + ".\n";
    }
    for (std::size_t o = 0; o < old_side().files.size(); ++o) {
      if (!holds(b.loaded, o) || (way_told && b.skip == o)) continue;
      const auto why = not_loaded(o);
      if (!why) continue;
      const auto m = new_of_[o];
      const std::string shown = m ? file_text(new_side().files[*m], letter()) : file_text(old_side().files[o], letter());
      lines += text::format("Side %c no longer loads ", letter()) + shown + " at power-on: " + *why + ".\n";
    }
    return lines;
  }

  const images& i_;
  std::vector<std::optional<std::size_t>> new_of_;  // each original file's match
  std::vector<std::optional<std::size_t>> old_of_;  // each new file's
};

// One test of the BIOS, or of the disk checks a game calls, and where its
// facts are written.
struct bios_rule {
  const char* source;
  std::string (*lines)(const images& i);
};

std::string power_on_lines(const images& i) { return boots(i).lines(); }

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
constexpr std::array<bios_rule, 2> rules{{
    // Power-on: the boot files of the side of disk 0, side 0 (the counted
    // files whose ID is at most the boot read file code, in the side's
    // order) loaded until a program file written into the PPU's registers
    // cuts the boot short; else PPU 2800-28df must hold the licence text
    // (error 20). The blocks' codes and the check text: errors 21 to 25.
    {"FDS BIOS: power-on", power_on_lines},
    // CheckDiskHeader: each field of the disk ID the game passes, errors
    // 04 to 10; the BIOS boots only side 0 of disk 0.
    {"FDS BIOS: disk ID check", disk_id_lines},
}};

}  // namespace

std::string bios_warnings(const disk::image& original, const disk::image& built, const std::string& name) {
  const outcome before = power_on::boot(original);
  const outcome now = power_on::boot(built, before.licence_data());
  const images i{original, built, before, now, name};
  std::string lines;
  for (const bios_rule& rule : rules) lines += rule.lines(i);
  return lines;
}

}  // namespace weave
