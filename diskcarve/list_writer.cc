/*
 * Builds the file list in a buffer that grows to the furthest byte written. Lines and single bytes
 * land at absolute offsets, so they can come in any order, and a later write replaces an earlier
 * one.
 */
#include "diskcarve/list_writer.h"

#include <algorithm>
#include <cstddef>

#include "shared/text.h"

namespace carve {

void list_writer::put(std::int64_t pos, std::string_view text) {
  const auto end = static_cast<std::size_t>(pos) + text.size();
  // Grows and never shrinks: a write inside the list keeps what follows it.
  if (data_.size() < end) data_.resize(end, 0);
  std::copy(text.begin(), text.end(), data_.begin() + pos);
}

void list_writer::put_line(std::int64_t record_start, list::line line, std::string_view text) {
  put(record_start + line.start, text.substr(0, static_cast<std::size_t>(line.end - line.start)));
  put(record_start + line.end, list::line_end);
}

void list_writer::put_byte(std::int64_t pos, std::uint8_t value) {
  put(pos, std::string_view(reinterpret_cast<const char*>(&value), 1));
}

std::string field_text(const list::field& field, std::span<const std::uint32_t> values) {
  std::string out(field.key);
  for (const std::uint32_t value : values) {
    if (field.digits == 0) {
      out += static_cast<char>(value);
    } else {
      // The width is a minimum, so a wide value keeps its leading digits: 0x1234 in two digits
      // becomes 12.
      out += text::format("%0*x", field.digits, value).substr(0, static_cast<std::size_t>(field.digits));
    }
    if (field.spaced) out += ' ';
  }
  if (field.raw_copy && !values.empty()) out += static_cast<char>(values.back());
  return out;
}

}  // namespace carve
