// Conversion between cp932 (the Japanese Windows code page content text is stored in) and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kq {

// Bytes that are not valid cp932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Characters with no cp932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace kq
