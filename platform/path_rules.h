// Names as this system reads them: one file a platform, path_rules_posix.cc
// and path_rules_windows.cc.
#pragma once

#include <cstddef>
#include <string_view>

namespace path_rules {

// The characters of a name (UTF-8) as the system counts them in names:
// UTF-16 units on Windows, UTF-8 characters elsewhere.
std::size_t name_length(std::string_view name);

}  // namespace path_rules
