// ASX playlist text: recognising a playlist and taking its first entry's reference.
#include "formats/asx_playlist.h"

#include <gtest/gtest.h>

#include <string>

namespace kq {
namespace {

// Checks that an ASX playlist is known by its opening tag and that the first entry's first
// reference is taken out of it. Bytes only views the string's memory, so a span made from a
// temporary lasts until the end of the full expression and must not be kept.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(AsxPlaylist, IsRecognisedByItsOpeningTag) {
  EXPECT_TRUE(LooksLikeAsx(Bytes("<ASX version=\"3.0\">")));
  // A byte order mark and blank space may come before the tag, and its case does not matter.
  EXPECT_TRUE(LooksLikeAsx(Bytes("\xEF\xBB\xBF\r\n  <asx>")));
  EXPECT_FALSE(LooksLikeAsx(Bytes("<?xml version=\"1.0\"?>")));
  EXPECT_FALSE(LooksLikeAsx(Bytes("RIFF....AVI ")));
  EXPECT_FALSE(LooksLikeAsx(Bytes("<as")));
}

TEST(AsxPlaylist, TakesTheFirstEntrysFirstReference) {
  struct Case {
    const char* text;
    const char* reference;
  };
  // An empty result means no reference. The search does not move on to a later entry, so late.wmv
  // is not taken, while an unclosed quote runs to the end of the text.
  const Case cases[] = {
      {"<asx><entry><ref href=\"a.wmv\"/><ref href=\"b.wmv\"/></entry><entry><ref "
       "href=\"c.wmv\"/></entry></asx>",
       "a.wmv"},
      {"<ASX><ENTRY>\n <REF HREF = 'clips\\intro.avi' /></ENTRY></ASX>", "clips\\intro.avi"},
      {"<asx><entryref href=\"other.asx\"/><entry><ref href=x.mpg></entry></asx>", "x.mpg"},
      {"<asx><!-- <entry><ref href=\"old.wmv\"/></entry> --><entry><ref href=\"new.wmv\"/></entry></asx>",
       "new.wmv"},
      {"<asx><entry><title>t</title><ref href=\" a&amp;b.wmv \"/></entry></asx>", "a&b.wmv"},
      {"<asx><entry><title>no reference</title></entry><entry><ref href=\"late.wmv\"/></entry></asx>", ""},
      {"<asx><ref href=\"outside.wmv\"/></asx>", ""},
      {"<asx><entry><ref src=\"a.wmv\"/></entry></asx>", ""},
      {"<asx><entry><ref href=\"unclosed.wmv", "unclosed.wmv"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstAsxReference(c.text), c.reference) << c.text;
}

}  // namespace
}  // namespace kq
