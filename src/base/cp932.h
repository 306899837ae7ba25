// Conversion between cp932 (the Japanese Windows code page content text is stored in) and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kq {

// Bytes that are not valid cp932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Characters with no cp932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// The first byte of a two-byte cp932 character.
inline bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// A byte that can follow a lead byte.
inline bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// True when some byte of `text` is above 0x7F (so it is neither plain ASCII nor empty).
bool HasHighBytes(std::string_view text);

// True when `text` reads as UTF-8: each lead byte (C2..F4 for sequences) has its continuation bytes.
bool IsValidUtf8(std::string_view text);

}  // namespace kq
