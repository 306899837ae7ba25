// The fast path of the model readers' number parsing: plain decimals of at most 15 digits, what
// model files are made of, are exact in a double, and so is their power-of-ten divisor, so one
// division gives the correctly rounded double, the value from_chars gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kq {

// Reads an optional minus, digits, a point and digits, with no exponent, from [first, last).
// Returns the end of the number, or null when it is of another kind (no digits, more than 15 of
// them, leading zeros counted, or an exponent follows), for the caller's full parser.
inline const char* ParsePlainDecimal(const char* first, const char* last, double& value) {
  static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  uint64_t mantissa = 0;
  const char* digits = p;
  for (; p < last && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  ptrdiff_t count = p - digits;
  ptrdiff_t fraction = 0;
  if (p < last && *p == '.') {
    const char* start = ++p;
    for (; p < last && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    fraction = p - start;
  }
  count += fraction;
  if (count == 0 || count > 15 || (p < last && (*p == 'e' || *p == 'E'))) return nullptr;
  double parsed = static_cast<double>(mantissa);
  if (fraction > 0) parsed /= POWERS[fraction];
  value = negative ? -parsed : parsed;
  return p;
}

}  // namespace kq
