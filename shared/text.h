#pragma once

#include <string>

namespace text {

// printf-style formatting into a string; the compiler checks each pattern
// against its arguments.
#if defined(__MINGW32__)
__attribute__((format(gnu_printf, 1, 2)))
#else
__attribute__((format(printf, 1, 2)))
#endif
std::string format(const char* pattern, ...);

}  // namespace text
