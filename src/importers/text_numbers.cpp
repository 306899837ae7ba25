// atoi/atof-style number conversions over byte ranges: integers, and the numbers the inline fast
// path of the float conversion leaves to from_chars.
#include "importers/text_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kq {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int32_t ParseIntAt(std::string_view text, size_t& position) {
  size_t i = position;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  constexpr int64_t LIMIT = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  size_t digits = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > LIMIT) value = LIMIT;
  }
  if (i == digits) return 0;
  position = i;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

namespace detail {

float ParseFloatSlow(std::string_view text, size_t at, size_t& position) {
  // from_chars takes a minus sign but not a plus sign.
  if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
  double value = 0.0;
  std::from_chars_result result =
      std::from_chars(text.data() + at, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0f;
  // Out of range: from_chars leaves the value alone but still says where the number ended.
  if (result.ec == std::errc::result_out_of_range) value = 0.0;
  position = static_cast<size_t>(result.ptr - text.data());
  auto narrowed = static_cast<float>(value);
  // Infinities and NaNs (which atof would give) read as 0, so no later arithmetic sees them.
  return std::isfinite(narrowed) ? narrowed : 0.0f;
}

}  // namespace detail
}  // namespace kq
