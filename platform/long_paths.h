// Windows opens a path of more than 259 characters (its MAX_PATH, with the
// end of the text) only in the long-path form: "\\?\" before the full
// path, "\\?\UNC\" before a share's. Read on every system, for tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace long_paths {

inline constexpr std::size_t longest_plain_path = 259;

// The long-path form of a full path as GetFullPathNameW gives it ("C:\...",
// "\\server\share\..."), where it is longer than a plain path may be;
// nothing where the path is short enough, or already a long-path or device
// path.
std::optional<std::wstring> long_form(std::wstring_view full_path);

}  // namespace long_paths
