#pragma once

#include <string>

namespace text {

// printf-style formatting into a string; the compiler checks each pattern
// against its arguments, as the C library of the build formats them (the
// build names it: PRINTF_FORMAT).
__attribute__((format(PRINTF_FORMAT, 1, 2)))
std::string format(const char* pattern, ...);

}  // namespace text
