#include "shared/list_writer.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "shared/text.h"

namespace list {

namespace {

// The list in memory: each line's text at its place, cut where the line's
// CR LF stands, then the CR LF; bytes never written left zero.
class list_writer {
 public:
  void put_line(std::int64_t record_start, line placed, std::string_view text) {
    put(record_start + placed.start, text.substr(0, static_cast<std::size_t>(placed.end - placed.start)));
    put(record_start + placed.end, line_end);
  }
  void put_byte(std::int64_t pos, std::uint8_t value) {
    put(pos, std::string_view(reinterpret_cast<const char*>(&value), 1));
  }
  bytes take() { return std::move(data_); }

 private:
  void put(std::int64_t pos, std::string_view text) {
    const auto end = static_cast<std::size_t>(pos) + text.size();
    if (data_.size() < end) data_.resize(end, 0);
    std::copy(text.begin(), text.end(), data_.begin() + pos);
  }
  bytes data_;
};

// A field's text: its key, then each value as its hex digits (cut to their
// number, as the line cuts a value too wide for it) or as its raw byte, a
// blank after each where the field has them, then the raw copy.
std::string field_text(const field& f, std::span<const std::uint32_t> values) {
  std::string out(f.key);
  for (const std::uint32_t value : values) {
    if (f.digits == 0) {
      out += static_cast<char>(value);
    } else {
      out += text::format("%0*x", f.digits, value).substr(0, static_cast<std::size_t>(f.digits));
    }
    if (f.spaced) out += ' ';
  }
  if (f.raw_copy && !values.empty()) out += static_cast<char>(values.back());
  return out;
}

// The value that the field's digits give back for `value`; it differs
// where the value takes more digits than the field holds.
std::uint32_t kept_value(const field& f, std::uint32_t value) {
  const std::string digits = text::format("%0*x", f.digits, value).substr(0, static_cast<std::size_t>(f.digits));
  std::uint32_t kept = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), kept, 16);
  return kept;
}

// The field's values of `block` that its digits cannot hold, added to `cut`.
template <std::size_t n>
void add_cut(const record<n>& layout, std::span<const std::uint8_t> block, std::optional<std::size_t> file,
             std::vector<cut_value>& cut) {
  for (std::size_t i = 0; i < n; ++i) {
    const field& f = layout.fields[i];
    if (f.digits == 0) continue;
    for (const std::uint32_t value : field_values(block, f)) {
      const std::uint32_t kept = kept_value(f, value);
      if (kept != value) cut.push_back({i, file, value, kept});
    }
  }
}

}  // namespace

std::vector<cut_value> cut_values(const disk::side& side) {
  std::vector<cut_value> cut;
  add_cut(side_record::layout, side.blocks, std::nullopt, cut);
  for (std::size_t k = 0; k < side.files.size(); ++k) add_cut(file_record::layout, side.files[k].header, k, cut);
  return cut;
}

std::vector<std::uint32_t> field_values(std::span<const std::uint8_t> block, const field& f) {
  std::vector<std::uint32_t> values;
  for (int i = 0; i < f.values; ++i) {
    const auto at = static_cast<std::size_t>(f.disk_offset + (f.digits == 4 ? 2 * i : i));
    values.push_back(f.digits == 4 ? static_cast<std::uint32_t>(block[at] | block[at + 1] << 8) : block[at]);
  }
  return values;
}

int side_tally(const disk::side& side) {
  int tally = disk::side_header_tally;
  for (const disk::disk_file& file : side.files) tally += static_cast<int>(disk::fds_form.file_bytes(file.size_field()));
  return tally;
}

written_list list_of(const disk::image& disk) {
  list_writer out;
  written_list list;
  out.put_line(0, sides_line, sides_key);
  out.put_byte(side_count, static_cast<std::uint8_t>(disk.sides.size()));
  list.head_end = sides_line_length;
  if (disk.form == disk::image_form::with_header) {
    out.put_line(header_line_start, header_line, header_key);
    list.head_end = header_line_start + header_line_length;
  }
  std::int64_t cursor = list.head_end;
  for (const disk::side& side : disk.sides) {
    side_places places;
    places.record = cursor;
    for (std::size_t i = 0; i < side_record::field_count; ++i) {
      const field& f = side_record::layout.fields[i];
      out.put_line(cursor, side_record::line_of(i), field_text(f, field_values(side.blocks, f)));
    }
    cursor += side_record::length;
    for (const disk::disk_file& file : side.files) {
      places.file_records.push_back(cursor);
      std::string record;
      for (const field& f : file_record::layout.fields) {
        record += field_text(f, field_values(file.header, f));
        if (&f != &file_record::layout.fields.back()) record += f.end;
      }
      out.put_line(cursor, file_record::record_line, record);
      cursor += file_record::length;
    }
    places.trailer = cursor;
    const int tally = side_tally(side);
    out.put_line(cursor, side_trailer::tally_line,
                 text::format("%.*s %02x (%05i)", static_cast<int>(side_trailer::key.size()), side_trailer::key.data(),
                              tally, tally));
    out.put_line(cursor, side_trailer::empty_line, "");
    cursor += side_trailer::length;
    places.end = cursor;
    list.sides.push_back(std::move(places));
  }
  list.data = out.take();
  return list;
}

}  // namespace list
