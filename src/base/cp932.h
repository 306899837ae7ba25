// Conversion between cp932 (the Japanese Windows code page content text is stored in) and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kq {

// Bytes that are not valid cp932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Characters with no cp932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// True when `text` reads as UTF-8: each lead byte (C2..F4 for sequences) has its continuation bytes.
bool IsValidUtf8(std::string_view text);

}  // namespace kq
