// UTF-8 as the programs meet it in names: typed, piped or written in
// except.txt by an editor that may use another code page.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the well-formed UTF-8 sequence of more than one byte that
// starts at text[at], or 0 (an ASCII byte, or no such sequence).
std::size_t sequence_length(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool is_valid(std::string_view text);

inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The text after a byte order mark that an editor may put first.
inline std::string_view after_byte_order_mark(std::string_view text) {
  return text.starts_with(byte_order_mark) ? text.substr(byte_order_mark.size()) : text;
}

}  // namespace utf8
