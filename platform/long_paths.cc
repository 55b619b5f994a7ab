/*
 * Rewrites an overlong full path by its text alone, without asking the system.
 */
#include "platform/long_paths.h"

namespace long_paths {

std::optional<std::wstring> long_form(std::wstring_view full_path) {
  if (full_path.size() <= longest_plain_path) return std::nullopt;
  if (full_path.starts_with(L"\\\\?\\") || full_path.starts_with(L"\\\\.\\")) return std::nullopt;
  // Tested after the two prefixes above, which also start with two backslashes; substr(2) drops
  // the share's own pair.
  if (full_path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(full_path.substr(2));
  const bool on_a_drive = full_path.size() >= 3 && full_path[1] == L':' && full_path[2] == L'\\';
  if (!on_a_drive) return std::nullopt;
  return L"\\\\?\\" + std::wstring(full_path);
}

}  // namespace long_paths
