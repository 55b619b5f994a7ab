// Read access to a file list as the merger walks it: whether it holds a
// position, a field's text, whether a line ends in CR LF where the layout
// puts it, and the line number an editor shows for a position.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shared/bytes.h"

namespace list {

class list_view {
 public:
  explicit list_view(std::span<const std::uint8_t> data) : data_(data) {}

  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
  // Whether the list holds width bytes from pos.
  bool holds(std::int64_t pos, std::int64_t width = 1) const { return pos >= 0 && width >= 0 && pos + width <= size(); }
  // The byte at pos; the caller has checked that the list holds it.
  std::uint8_t at(std::int64_t pos) const { return data_[static_cast<std::size_t>(pos)]; }
  // width characters from pos; the caller has checked that the list holds them.
  std::string_view text(std::int64_t pos, std::int64_t width) const {
    return as_text(data_, static_cast<std::size_t>(pos), static_cast<std::size_t>(width));
  }
  // Whether the list holds `key` at pos.
  bool holds_text(std::int64_t pos, std::string_view key) const {
    return holds(pos, static_cast<std::int64_t>(key.size())) && text(pos, static_cast<std::int64_t>(key.size())) == key;
  }
  // Whether CR LF stands at pos.
  bool line_ends_at(std::int64_t pos) const;
  // The number that an editor shows for the line in which pos stands,
  // from 1: one more than the line ends (CR LF or a lone LF) before it.
  std::int64_t line_number(std::int64_t pos) const;

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace list
