// cp932 <-> UTF-8: the Windows mappings (wave dash, 0x5C, vendor extensions) and damaged input.
#include "base/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace kq {
namespace {

TEST(Cp932, ConvertsToUtf8AsWindowsMapsIt) {
  struct Case {
    const char* cp932;
    const char* utf8;
  } cases[] = {
      {"C:\\Data\\model.kqp", "C:\\Data\\model.kqp"},  // ASCII unchanged, 0x5C a backslash
      {"\x83\x65\x83\x58\x83\x67.kqp", "テスト.kqp"},
      {"\x81\x60", "\xEF\xBD\x9E"},        // wave dash: U+FF5E FULLWIDTH TILDE
      {"\x95\x5C\x5C\x8E\xA6", "表\\示"},  // 0x5C as a second byte and as a backslash
      {"\x87\x40\x87\x54", "①Ⅰ"},          // NEC special characters
      {"\xED\x40\xFA\x40", "纊ⅰ"},         // NEC-selected and IBM extensions
      {"\xB1\xB2", "ｱｲ"},                  // half-width katakana
      {"\xF0\x40", "\xEE\x80\x80"},        // user-defined area: U+E000
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
}

TEST(Cp932, GivesOneReplacementPerBadByteAndGoesOn) {
  struct Case {
    const char* cp932;
    const char* utf8;
  } cases[] = {
      {"a\x80z", "a\uFFFDz"},
      {"\x83\x65\x83", "テ\uFFFD"},  // lead byte cut off at the end
      {"\x83", "\uFFFD"},
      {"\x81 x", "\uFFFD x"},  // lead byte with no valid second byte
      {"\xFD\xFE\xFF\x83\x65", "\uFFFD\uFFFD\uFFFDテ"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
  EXPECT_EQ(Cp932ToUtf8(std::string("\x83\x65\0\x83\x65", 5)), std::string("テ\0テ", 7));  // NUL kept
}

TEST(Cp932, ConvertsFromUtf8AndMarksWhatHasNoCp932Form) {
  struct Case {
    const char* utf8;
    const char* cp932;
  } cases[] = {
      {"Program.KQS", "Program.KQS"},
      {"テスト.kqp", "\x83\x65\x83\x58\x83\x67.kqp"},
      {"\xEF\xBD\x9E", "\x81\x60"},
      {"表\\示", "\x95\x5C\x5C\x8E\xA6"},
      {"①", "\x87\x40"},
      {"ⅰ", "\xFA\x40"},  // the IBM code, as Windows writes it
      {"café", "caf?"},
      {"a😀b", "a?b"},     // one '?' for the whole character
      {"a\xFFz", "a?z"},  // malformed UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
}

// Every character of the table reads back the same after a trip through cp932 (vendor duplicates
// come back as one of their codes, which reads as the same character).
TEST(Cp932, EveryCharacterSurvivesARoundTrip) {
  int converted = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8 = Cp932ToUtf8(bytes);
      if (utf8.find("\uFFFD") != std::string::npos) continue;  // no character at this code
      std::string back = Utf8ToCp932(utf8);
      ASSERT_EQ(back.size(), 2u) << std::hex << lead << ' ' << trail;
      EXPECT_EQ(Cp932ToUtf8(back), utf8) << std::hex << lead << ' ' << trail;
      ++converted;
    }
  }
  EXPECT_GT(converted, 7000);  // JIS X 0208, the vendor rows and the user-defined area
}

}  // namespace
}  // namespace kq
