// Number conversions for the text model formats, with the forgiving rules of the C library's
// atoi and atof: leading blanks and a sign are accepted, parsing stops at the first character that
// does not fit, and text that holds no number reads as 0. The locale never changes the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/plain_decimal.h"

namespace kq {

// Like ParseLeadingInt, from `position` on; `position` moves past the number (it stays where it
// was when there is none). Values beyond int32 are held at its limits.
int32_t ParseIntAt(std::string_view text, size_t& position);

// The decimal number from `position` on, read as a double and narrowed to float as atof's result
// would be; `position` moves past it (it stays where it was when there is none, and the result is
// 0). Infinities, NaNs and numbers out of range read as 0.
float ParseFloatAt(std::string_view text, size_t& position);

inline int32_t ParseLeadingInt(std::string_view text) {
  size_t position = 0;
  return ParseIntAt(text, position);
}

inline float ParseLeadingFloat(std::string_view text) {
  size_t position = 0;
  return ParseFloatAt(text, position);
}

namespace detail {

// Any number the fast path of ParseFloatAt does not take; `at` is past the blanks.
float ParseFloatSlow(std::string_view text, size_t at, size_t& position);

}  // namespace detail

// Plain decimals of at most 15 digits, what model files are made of, in one division; everything
// else (exponents, longer numbers, a plus sign, infinities) takes the slow path.
inline float ParseFloatAt(std::string_view text, size_t& position) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = begin + position;
  while (p < end && (*p == ' ' || *p == '\t' || (*p >= '\t' && *p <= '\r'))) ++p;
  double value = 0.0;
  const char* past = ParsePlainDecimal(p, end, value);
  if (past == nullptr) return detail::ParseFloatSlow(text, static_cast<size_t>(p - begin), position);
  position = static_cast<size_t>(past - begin);
  return static_cast<float>(value);
}

}  // namespace kq
