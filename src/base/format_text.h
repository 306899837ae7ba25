// printf-style formatting into a std::string, for the messages readers return as values.
#pragma once

#include <string>

namespace kq {

// The text `format` makes of the arguments, as std::snprintf would write it.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kq
