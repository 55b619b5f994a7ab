// Text between the programs' UTF-8 and what Windows takes and gives: wide
// names for the file API and the console, code pages for older bytes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace windows_text {

// The UTF-16 of well-formed UTF-8; nothing for any other bytes.
std::optional<std::wstring> wide(std::string_view utf8);

std::string utf8(std::wstring_view wide);

// Bytes that form UTF-8 (a leading byte-order mark dropped) taken as such;
// any other bytes taken in the code page and made UTF-8.
std::string as_utf8(std::string_view bytes, UINT code_page);

// For the console: each well-formed UTF-8 sequence as its character, every
// other byte as the code page shows it.
std::wstring shown(std::string_view text, UINT code_page);

}  // namespace windows_text
