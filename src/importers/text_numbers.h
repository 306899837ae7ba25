// Number conversions for the text model formats, with the forgiving rules of the C library's
// atoi and atof: leading blanks and a sign are accepted, parsing stops at the first character that
// does not fit, and text that holds no number reads as 0. The locale never changes the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Plain decimals of at most 15 digits, what model files are made of, are exact in a double, and so
// is their power-of-ten divisor: one division gives the correctly rounded double at once. Everything
// else (exponents, longer numbers, a plus sign, infinities) takes the slow path.
inline float ParseFloatAt(std::string_view text, size_t& position) {
  static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = begin + position;
  while (p < end && (*p == ' ' || *p == '\t' || (*p >= '\t' && *p <= '\r'))) ++p;
  const char* start = p;
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  uint64_t mantissa = 0;
  const char* digits = p;
  for (; p < end && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  ptrdiff_t whole = p - digits;
  ptrdiff_t fraction = 0;
  if (p < end && *p == '.') {
    const char* first = ++p;
    for (; p < end && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    fraction = p - first;
  }
  // Leading zeros count too: that keeps the test simple and only sends a few more the slow way.
  ptrdiff_t count = whole + fraction;
  if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E'))) {
    return detail::ParseFloatSlow(text, static_cast<size_t>(start - begin), position);
  }
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= POWERS[fraction];
  position = static_cast<size_t>(p - begin);
  return static_cast<float>(negative ? -value : value);
}

}  // namespace kq
