// The file list as the splitter builds it in memory: each line's text at its
// place, each line end at its fixed place, bytes never written left zero.
#pragma once

#include <cstdint>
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

  const std::vector<std::uint8_t>& bytes() const { return data_; }

 private:
  void put(std::int64_t pos, std::string_view text);
  std::vector<std::uint8_t> data_;
};

}  // namespace carve
