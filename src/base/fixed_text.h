// Helpers for the NUL-terminated fixed-size text fields the content formats use (cp932 bytes).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kq {

// Copies text into a field of `capacity` bytes, cutting it to capacity - 1 bytes.
inline void CopyToField(char* field, size_t capacity, std::string_view text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  if (n > 0) std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

template <size_t N>
inline void CopyToField(char (&field)[N], std::string_view text) {
  CopyToField(field, N, text);
}

// The text of a field, up to its first NUL or its end.
template <size_t N>
inline std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

}  // namespace kq
