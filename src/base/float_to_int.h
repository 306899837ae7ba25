// Float-to-integer conversions that stay defined for any value a damaged file can produce:
// truncation toward zero inside the int32 range, saturation outside it, 0 for NaN.
#pragma once

#include <cstdint>

namespace kq {

inline int32_t TruncToInt32(float value) {
  // 2^31 is exact in float; every float below it truncates into range.
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A colour channel truncated toward zero and held to 0..255.
inline int32_t TruncToChannel(float value) {
  if (!(value > 0.0f)) return 0;  // negative or NaN
  if (value >= 255.0f) return 255;
  return static_cast<int32_t>(value);
}

}  // namespace kq
