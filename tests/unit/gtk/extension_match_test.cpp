// The open-file dialog's filter: "*.KQV" in any letter case.
#if KQ_HAVE_GTK
#include "gtk/extension_match.h"
#endif

#include <gtest/gtest.h>

namespace kq {
namespace {

#if KQ_HAVE_GTK
// The name must end in a dot plus the extension: ".kqv" passes with nothing before the dot,
// "MovieKQV" fails for lack of one, and "Movie.kqv.bak" fails because only the end counts.
TEST(ExtensionMatchTest, MatchesTheExtensionInAnyLetterCaseAndNothingElse) {
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"Movie.KQV", true}, {"movie.kqv", true},   {"Movie.Kqv", true},      {"/data/a.b.KQV", true},
      {".kqv", true},      {"Movie.KQVX", false}, {"MovieKQV", false},      {"Movie.KQ", false},
      {"KQV", false},      {"", false},           {"Movie.kqv.bak", false}, {"Song.MID", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasExtensionIgnoringCase(c.name, "KQV"), c.matches) << c.name;
  EXPECT_TRUE(HasExtensionIgnoringCase("song.mid", "MID"));
  // An empty extension does not act as a wildcard for a name that has one.
  EXPECT_FALSE(HasExtensionIgnoringCase("song.mid", ""));
}

#else
TEST(ExtensionMatchTest, NotBuiltIn) { GTEST_SKIP() << "built without GTK"; }
#endif

}  // namespace
}  // namespace kq
