/*
 * Pairs two disk images side by side and writes one line of text per difference. comparison_report
 * walks the sides that both images have and hands them to comparer, then names the sides that only
 * one of them has. For a pair, the files are matched first, and the line makers then compare the
 * disk information, the files and the rest. A line maker returns an empty string when it finds no
 * change, so the results are simply appended, and an empty total means that nothing differs.
 * Summary and new image must describe the same sides and files in the same order, as both are read
 * by the same indices.
 */
#include "diskweave/comparison.h"

#include <algorithm>
#include <array>
#include <span>

#include "diskweave/edit_report.h"
#include "diskweave/file_match.h"
#include "platform/path_rules.h"
#include "shared/memory_ranges.h"
#include "shared/text.h"

namespace weave {

namespace {

using byte_span = std::span<const std::uint8_t>;

// Text between quotes, a byte that is no printable character as \xNN;
// other values as hex digits.
std::string value_text(byte_span value, bool is_text) {
  std::string out;
  if (!is_text) {
    for (const std::uint8_t b : value) out += text::format("%02x", b);
    return out;
  }
  out = "\"";
  // The bytes are unsigned, so 0x80 and above fail the upper bound and are escaped too. Spaces are
  // kept, which shows the padding of a name: "MAIN    ".
  for (const std::uint8_t b : value) out += b >= 0x20 && b < 0x7f ? std::string(1, static_cast<char>(b)) : text::format("\\x%02x", b);
  return out + "\"";
}

std::string change(const char* field, byte_span before, byte_span now, bool is_text) {
  return std::string(field) + " " + value_text(before, is_text) + " now " + value_text(now, is_text);
}

// The separator goes in only once something is there, so one part gives no "; " and no parts give
// an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "; ") + part;
  return out;
}

// Reads b at each index of a, so b must be at least as long. Both callers compare the sizes first
// and come here only when they are equal.
std::int64_t bytes_differing(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// Only 1 takes the singular: "1 byte", but "0 bytes".
std::string plural(std::int64_t n, const char* one) {
  return text::format("%lld %s%s", static_cast<long long>(n), one, n == 1 ? "" : "s");
}

class comparer {
 public:
  comparer(const merge_summary& summary, const std::string& name) : summary_(summary), name_(name) {}

  // The lines come in a fixed order: disk information, files of the new image, files gone, the
  // rest, the room left. original_of is indexed by the new image's files and gives an index into
  // the original's; gone holds indices into the original's files.
  std::string side(std::size_t index, const disk::side& before, const disk::side& now) {
    const char letter = summary_.sides[index].letter;
    std::string lines = info_line(letter, before, now);
    const side_match match = match_files(before, now);
    std::string file_lines;
    // Whether a file's data, a file or the rest changed: the side's room.
    bool data_changed = !match.gone.empty() || before.rest != now.rest;
    for (std::size_t f = 0; f < now.files.size(); ++f) {
      const auto& o = match.original_of[f];
      // An added file counts as changed data, and testing !o first keeps *o from being read when
      // there is no original. A file whose header alone changed does not count, so such a side
      // gets no line for its room.
      data_changed = data_changed || !o || !std::ranges::equal(before.files[*o].contents(), now.files[f].contents());
      file_lines += file_line(index, f, o ? &before.files[*o] : nullptr, now.files[f]);
      file_lines += o ? size_warnings(summary_.sides[index], f, unsized::added)
                      : added_file_warnings(summary_.sides[index], f);
    }
    // The summary lists the new image's files, so the name of a file that is gone is built from
    // its own number in the original.
    for (const std::size_t g : match.gone) {
      const disk::disk_file& file = before.files[g];
      file_lines += text::format("Side %c, %s: ", letter, file_names::dump_file_name(file.number(), letter).c_str()) +
                    plural(static_cast<std::int64_t>(file.contents().size()), "byte") + " in " + name_ +
                    ", not in the new image.\n";
    }
    file_lines += data_line(file_names::rest_file_name(letter), letter, before.rest, now.rest);
    // A side whose files' data changed ends with the room it has left.
    if (data_changed) file_lines += free_line(summary_.sides[index]);
    return lines + file_lines;
  }

 private:
  // Both sides' blocks must reach to the end of each field that is read, as subspan does not
  // check. The parts follow the order of the field table, then come the file amount block's code
  // and the file count, which are compared outside the loop.
  std::string info_line(char letter, const disk::side& before, const disk::side& now) const {
    std::vector<std::string> parts;
    // Each field by its name in the JSON. The merge writes every block's
    // code anew: one the original did not hold is told, as any other byte
    // that changed.
    const auto told = [&](std::string_view name, int offset, int length, bool is_text) {
      const auto at = static_cast<std::size_t>(offset);
      const auto n = static_cast<std::size_t>(length);
      const byte_span old_value = byte_span(before.blocks).subspan(at, n);
      const byte_span new_value = byte_span(now.blocks).subspan(at, n);
      if (std::ranges::equal(old_value, new_value)) return;
      parts.push_back(change(std::string(name).c_str(), old_value, new_value, is_text));
    };
    for (const disk::disk_info_field& field : disk::disk_info_fields) {
      told(field.name, field.offset, field.length, field.kind == disk::info_kind::text);
    }
    code_change(parts, "the file amount block's code", before.file_amount_code(), now.file_amount_code());
    told("file_count", disk::file_count, 1, false);
    if (parts.empty()) return {};
    return text::format("Side %c, disk information: ", letter) + joined(parts) + ".\n";
  }

  // A null `before` means an added file, told by its size and range alone. A matched file collects
  // its changes in parts and gives an empty string when there are none.
  std::string file_line(std::size_t side, std::size_t index, const disk::disk_file* before,
                        const disk::disk_file& now) const {
    const rebuilt_file& file = summary_.sides[side].files[index];
    const std::string head = text::format("Side %c, %s: ", summary_.sides[side].letter, file.dump_name.c_str());
    if (!before) {
      std::string line = head + plural(file.size, "byte") + ", not in " + name_;
      // An empty file has no range and gets no "loaded at"; 3 bytes at 6200 give 6200-6202.
      if (const auto range = disk::loaded_range(file.load_address, file.size)) {
        line += "; loaded at " + disk::range_text(*range);
      }
      return line + ".\n";
    }
    std::vector<std::string> parts;
    // Sizes come first: a changed size is told as such, and only equal sizes go on to a count of
    // differing bytes, which needs them equal.
    if (before->contents().size() != now.contents().size()) {
      parts.push_back(size_change(file, "in " + name_));
    } else if (const std::int64_t changed = bytes_differing(before->contents(), now.contents()); changed > 0) {
      parts.push_back(plural(file.size, "byte") + text::format(", changed in %lld of them since ", static_cast<long long>(changed)) +
                      name_);
    }
    const auto header_field = [&](const char* field, int offset, int length, bool is_text) {
      const auto o = static_cast<std::size_t>(offset);
      const auto n = static_cast<std::size_t>(length);
      const byte_span old_value = byte_span(before->header).subspan(o, n);
      const byte_span new_value = byte_span(now.header).subspan(o, n);
      if (!std::ranges::equal(old_value, new_value)) parts.push_back(change(field, old_value, new_value, is_text));
    };
    header_field("ID", disk::file_id, 1, false);
    header_field("name", disk::file_name, disk::file_name_length, true);
    // Compared and printed as one number of four hex digits, "c100 now 0100", where header_field
    // would print the stored bytes in their order.
    if (before->load_address() != now.load_address()) {
      parts.push_back(text::format("load address %04x now %04x", before->load_address(), now.load_address()));
    }
    header_field("type", disk::file_type, 1, false);
    code_change(parts, "header block code", before->header_code(), now.header_code());
    code_change(parts, "data block code", before->data_code, now.data_code);
    if (parts.empty()) return {};
    return head + joined(parts) + ".\n";
  }

  static void code_change(std::vector<std::string>& parts, const char* block, std::uint8_t before, std::uint8_t now) {
    if (before != now) parts.push_back(text::format("%s %02x now %02x", block, before, now));
  }

  // Equal sizes give the count of changed bytes, others both sizes: a rest cut from 40 to 30 bytes
  // reads "30 bytes, 40 bytes in NAME".
  std::string data_line(const std::string& what, char letter, const bytes& before, const bytes& now) const {
    if (before == now) return {};
    const std::string head = text::format("Side %c, %s: ", letter, what.c_str());
    if (before.size() == now.size()) {
      return head + plural(static_cast<std::int64_t>(now.size()), "byte") +
             text::format(", changed in %lld of them since ", static_cast<long long>(bytes_differing(before, now))) +
             name_ + ".\n";
    }
    return head + plural(static_cast<std::int64_t>(now.size()), "byte") + ", " +
           plural(static_cast<std::int64_t>(before.size()), "byte") + " in " + name_ + ".\n";
  }

  // References, not copies: the summary and the name must outlive the comparer, which
  // comparison_report keeps for one call only.
  const merge_summary& summary_;
  const std::string& name_;
};

}  // namespace

std::string comparison_report(const disk::image& original, const disk::image& built, const merge_summary& summary,
                              const std::string& name) {
  comparer compare(summary, name);
  std::string lines;
  // Sides are paired by position. Of the two loops after the first, at most one runs, since only
  // one image can have more sides.
  const std::size_t both = std::min(original.sides.size(), built.sides.size());
  for (std::size_t s = 0; s < both; ++s) lines += compare.side(s, original.sides[s], built.sides[s]);
  for (std::size_t s = both; s < built.sides.size(); ++s) {
    lines += text::format("Side %c: not in ", disk::side_letter(static_cast<int>(s))) + name + ".\n";
  }
  for (std::size_t s = both; s < original.sides.size(); ++s) {
    lines += text::format("Side %c of ", disk::side_letter(static_cast<int>(s))) + name + ": not in the new image.\n";
  }
  if (lines.empty()) return "The new image holds the same files as " + name + ".\n";
  return lines;
}

}  // namespace weave
