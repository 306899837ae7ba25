// Text X numbers: every value read is the double the C++ library reads from the same characters,
// narrowed to float, and the stream moves past the same characters.
#include "formats/x_tokens.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kq {
namespace {

// What a text X float holds: the library's double (0 when out of range), cut to the float range.
float Expected(const std::string& text) {
  const char* first = text.data();
  if (*first == '+') ++first;
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(first, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = 0.0;
  constexpr double LIMIT = std::numeric_limits<float>::max();
  if (value != value) return 0.0f;
  return static_cast<float>(value > LIMIT ? LIMIT : value < -LIMIT ? -LIMIT : value);
}

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Reads `text` followed by ";7" and checks the value, then that the stream stands at the 7.
void ExpectReadsLikeTheLibrary(const std::string& text) {
  SCOPED_TRACE(text);
  const std::string body = text + ";7";
  XTokenStream stream({reinterpret_cast<const uint8_t*>(body.data()), body.size()}, false, false);
  float value = -1.0f;
  ASSERT_TRUE(stream.ReadFloat(value));
  EXPECT_EQ(Bits(value), Bits(Expected(text)));
  uint32_t next = 0;
  ASSERT_TRUE(stream.ReadUint(next));
  EXPECT_EQ(next, 7u);
}

TEST(XTokens, TextFloatsOfEveryShapeReadAsTheLibraryReadsThem) {
  const std::vector<std::string> cases = {
      "0",        "-0",       "-0.0",      "1.000000",         "0.1",        ".5",         "5.",
      "-.25",     "007.50",   "+2.5",      "123456789012345",  "0.12345678901234",
      "1234567890123456",     "0.000000000000001", "0.0000000000000001", "99999999999999.9",
      "3.4028235e38",         "-1.5E2",    "1e400",            "1e-400",     "4e38",       "-4e38",
      "0x10",     "2.5#QNAN", "16777217",  "0.30000000000000004", "-340282356779733661637539395458142568448"};
  for (const std::string& text : cases) ExpectReadsLikeTheLibrary(text);
}

TEST(XTokens, RandomPlainDecimalsReadAsTheLibraryReadsThem) {
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text = random() % 2 ? "-" : "";
    const int point = static_cast<int>(random() % static_cast<uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    ExpectReadsLikeTheLibrary(text);
  }
}

}  // namespace
}  // namespace kq
