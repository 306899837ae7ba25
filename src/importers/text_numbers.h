// Number conversions for the text model formats, with the forgiving rules of the C library's
// atoi and atof: leading blanks and a sign are accepted, parsing stops at the first character that
// does not fit, and text that holds no number reads as 0. The locale never changes the result.
#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

// The integer at the start of `text`; values beyond int32 are held at its limits.
int32_t ParseLeadingInt(std::string_view text);

// Like ParseLeadingInt, from `position` on; `position` moves past the number (it stays where it
// was when there is none).
int32_t ParseIntAt(std::string_view text, size_t& position);

// The decimal number at the start of `text`; 0 when there is none.
float ParseLeadingFloat(std::string_view text);

// Like ParseLeadingFloat, and also says where the number ended (text.size() when it ran to the end;
// the start position when there was no number).
float ParseFloatAt(std::string_view text, size_t& position);

}  // namespace kq
