#include "diskweave/edit_report.h"

#include <algorithm>
#include <vector>

#include "diskweave/hex_text.h"
#include "shared/memory_ranges.h"
#include "shared/text.h"

namespace weave {

namespace {

using disk::address_range;

int type_class(int type) { return std::min(type, 2); }

using disk::last_address;

// Where the data of a file of `size` bytes ends, past ffff when it does.
std::int64_t end_of(const rebuilt_file& file, std::int64_t size) { return file.load_address + size - 1; }

// What a file of `size` bytes loaded at the file's address takes, up to
// ffff, where its data can reach no further; nothing for 0 bytes.
std::optional<address_range> range_of(const rebuilt_file& file, std::int64_t size) {
  if (size <= 0) return std::nullopt;
  return address_range{file.load_address, std::min(end_of(file, size), last_address)};
}

std::optional<address_range> split_range(const rebuilt_file& file) {
  return file.size_at_split ? range_of(file, *file.size_at_split) : std::nullopt;
}

// The file's range as a line shows it: past ffff, cut there and said so.
std::string range_text(const rebuilt_file& file, std::int64_t size) {
  return disk::range_text(*disk::loaded_range(file.load_address, size));
}

// Where the file's data now leave the memory it loads into, by the rule
// the check reads too, when they did not at the split. A file that already
// left it (into the PPU's registers, say, as some licence screens do) is
// left alone. Data that now runs past ffff is named so, whatever its
// memory: it has no address there.
std::string memory_warning(const rebuilt_file& file) {
  const auto now = disk::memory_fault_of(file.type, file.load_address, file.size);
  if (!now) return {};
  const auto hex = [](std::int64_t a) { return static_cast<unsigned long long>(a); };
  const char* name = file.dump_name.c_str();
  if (now->kind == disk::memory_fault_kind::past_last_address) {
    return text::format("WARNING! %s now runs past %04llx, the end of the address space.\n", name, hex(last_address));
  }
  if (file.size_at_split && disk::memory_fault_of(file.type, file.load_address, *file.size_at_split)) return {};
  if (now->kind == disk::memory_fault_kind::into_bios_rom) {
    return text::format("WARNING! %s now loads at %s, past %04llx, into the BIOS's ROM, which keeps none of it.\n",
                        name, disk::range_text(now->range).c_str(), hex(now->memory.first - 1));
  }
  return text::format("WARNING! %s now ends at %04llx, past %04llx, the end of the memory it loads into.\n", name,
                      hex(now->range.last), hex(now->memory.last));
}

// The files of the side, of the same type, whose ranges the grown file now
// meets and did not meet at the split; overlays that a disk loads over each
// other on purpose met at the split already. A file reaches into another
// with the bytes it gained: where a file loaded lower grew over this one,
// that file's line names it. Data past ffff reaches to ffff and no
// further: it does not wrap to 0000.
std::string overlap_warnings(const rebuilt_side& side, std::size_t grown, unsized others) {
  const rebuilt_file& file = side.files[grown];
  const auto now = range_of(file, file.size);
  std::string lines;
  if (!now) return lines;
  const auto before = split_range(file);
  const address_range gained{file.load_address + file.size_at_split.value_or(0), now->last};
  if (gained.first > gained.last) return lines;
  for (std::size_t i = 0; i < side.files.size(); ++i) {
    const rebuilt_file& other = side.files[i];
    if (i == grown || type_class(other.type) != type_class(file.type)) continue;
    if (!other.size_at_split && others == unsized::left_alone) continue;
    const auto other_now = range_of(other, other.size);
    if (!other_now || !gained.meets(*other_now)) continue;
    const auto other_before = split_range(other);
    if (before && other_before && before->meets(*other_before)) continue;
    lines += "WARNING! " + file.dump_name + " now reaches into the range of " + other.dump_name + " (" +
             range_text(other, other.size) + ").\n";
  }
  return lines;
}

}  // namespace

std::optional<std::int64_t> size_at_split(std::string_view field) {
  if (field.size() != 4 || !std::all_of(field.begin(), field.end(), is_hex_digit)) return std::nullopt;
  return hexs_to_hex(field).value;
}

std::string size_change(const rebuilt_file& file, std::string_view since) {
  const std::int64_t change = file.size - *file.size_at_split;
  std::string text = text::format("%lld %s, %lld %s than ", static_cast<long long>(file.size),
                                  file.size == 1 ? "byte" : "bytes", static_cast<long long>(change < 0 ? -change : change),
                                  change < 0 ? "fewer" : "more");
  text += since;
  if (file.size > 0) text += "; loaded at " + range_text(file, file.size);
  return text;
}

std::string size_warnings(const rebuilt_side& side, std::size_t index, unsized others) {
  const rebuilt_file& file = side.files[index];
  if (!file.size_at_split || *file.size_at_split == file.size) return {};
  std::string lines = memory_warning(file);
  if (file.size > *file.size_at_split) lines += overlap_warnings(side, index, others);
  return lines;
}

std::string added_file_warnings(const rebuilt_side& side, std::size_t index) {
  return memory_warning(side.files[index]) + overlap_warnings(side, index, unsized::added);
}

std::string edit_report(const merge_summary& merge) {
  std::string lines;
  for (const rebuilt_side& side : merge.sides) {
    bool changed = false;
    for (std::size_t i = 0; i < side.files.size(); ++i) {
      const rebuilt_file& file = side.files[i];
      if (!file.size_at_split || *file.size_at_split == file.size) continue;
      lines += text::format("Side %c, %s: ", side.letter, file.dump_name.c_str()) + size_change(file, "at the split") +
               ".\n";
      lines += size_warnings(side, i);
      changed = true;
    }
    if (changed) lines += free_line(side);
  }
  return lines;
}

}  // namespace weave
