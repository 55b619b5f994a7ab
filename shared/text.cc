/*
 * Formats in two passes over the arguments, the first to measure and the second to write, so each
 * pass needs its own va_list.
 */
#include "shared/text.h"

#include <cstdarg>
#include <cstdio>

namespace text {

std::string format(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(out.data(), out.size() + 1, pattern, again);
  va_end(again);
  return out;
}

}  // namespace text
