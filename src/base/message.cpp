// Formatting of message texts.
#include "base/message.h"

#include <cstdarg>
#include <cstdio>

namespace kq {

// Measures the text with one vsnprintf pass and writes it with a second; a formatting error gives
// an empty string.
std::string FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The measuring pass uses up its va_list, so it gets a copy.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
  if (length > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
  va_end(args);
  return result;
}

}  // namespace kq
