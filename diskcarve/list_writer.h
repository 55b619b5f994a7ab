// The file list as the splitter builds it in memory: each line's text at its
// place, each line end at its fixed place, bytes never written left zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/list_layout.h"

namespace carve {

class list_writer {
 public:
  // Writes text at record_start + line.start, cut where the line's CR LF
  // stands, then the CR LF at record_start + line.end.
  void put_line(std::int64_t record_start, list::line line, std::string_view text);
  void put_byte(std::int64_t pos, std::uint8_t value);

  // The list as built so far.
  const std::vector<std::uint8_t>& contents() const { return data_; }

 private:
  void put(std::int64_t pos, std::string_view text);
  std::vector<std::uint8_t> data_;
};

// A field's text: its key, then each value as its hex digits (cut to their
// number, as the line cuts a value too wide for it) or as its raw byte, a
// blank after each where the field has them, then the raw copy.
std::string field_text(const list::field& field, std::span<const std::uint32_t> values);

}  // namespace carve
