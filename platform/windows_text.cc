/*
 * Converts between UTF-8, code pages and UTF-16 through the Windows conversion calls. Each
 * conversion asks for the length first and then fills a string of that size. The strict wide()
 * refuses bytes that are not UTF-8, while as_utf8() and shown() fall back on a code page, the
 * first for the whole text and the second run by run.
 */
#include "platform/windows_text.h"

#include "platform/utf8.h"

namespace windows_text {

namespace {

std::wstring decoded(std::string_view bytes, UINT code_page, DWORD flags) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, out.data(), length);
  return out;
}

}  // namespace

// Validation comes first because decoded() gives an empty string on failure, which would look like
// an empty name.
std::optional<std::wstring> wide(std::string_view text) {
  if (!utf8::is_valid(text)) return std::nullopt;
  return decoded(text, CP_UTF8, MB_ERR_INVALID_CHARS);
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string as_utf8(std::string_view bytes, UINT code_page) {
  bytes = utf8::after_byte_order_mark(bytes);
  if (utf8::is_valid(bytes)) return std::string(bytes);
  return utf8(decoded(bytes, code_page, 0));
}

// With "a\xE9z", 'a' is copied, E9 waits as an open run, and 'z' makes end_other(2) decode it
// before 'z' is added.
std::wstring shown(std::string_view text, UINT code_page) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t other_from = 0;  // a run of bytes that are no UTF-8 sequence
  const auto end_other = [&](std::size_t at) {
    // The run is decoded in one call so that a double-byte code page sees its byte pairs together.
    if (at > other_from) out += decoded(text.substr(other_from, at - other_from), code_page, 0);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 0 : utf8::sequence_length(text, i);
    if (byte < 0x80 || length > 0) {
      end_other(i);
      if (byte < 0x80) {
        out += static_cast<wchar_t>(byte);
        ++i;
      } else {
        out += decoded(text.substr(i, length), CP_UTF8, 0);
        i += length;
      }
      other_from = i;
    } else {
      ++i;
    }
  }
  end_other(text.size());
  return out;
}

}  // namespace windows_text
