// The layer check on small trees: what it accepts, and each kind of include it must refuse.
#include "check_layers/layer_check.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kq::layers {
namespace {

// Checks the layer rules against small source trees written to temporary folders. Most tests start
// from one valid tree, add files that break a rule, and compare the problems CheckTree returns;
// the last one feeds faulty rules to ParseRules alone. Because the starting tree yields no
// problems, whatever is reported comes from the added files. The rules and the tree depend on each
// other, so a change to either has to keep the passing test empty.
constexpr const char* RULES =
    "module base\n"
    "module formats: base  # readers\n"
    "module app: formats base\n"
    "header base/device.h: app\n"
    "name AppState: app\n";

// Parses the shared rules afresh and expects no errors from them, so that a slip in RULES shows up
// as such and not as a puzzling tree result.
std::vector<std::string> Check(const testing::TempDir& tree) {
  std::vector<std::string> errors;
  Rules rules = ParseRules(RULES, errors);
  EXPECT_TRUE(errors.empty());
  return CheckTree(rules, tree.Path());
}

void WriteLayeredTree(const testing::TempDir& tree) {
  tree.Write("base/text.h", "#pragma once\n");
  tree.Write("base/device.h", "#pragma once\n");
  tree.Write("formats/reader.h", "#pragma once\n#include \"base/text.h\"\n#include <vector>\n");
  // Formats may not name AppState, yet this file passes: the name stands only in a comment and a
  // string, which the check blanks first.
  tree.Write("formats/reader.cpp", "#include \"formats/reader.h\"\n// An AppState is never seen here.\n"
                                   "const char* n = \"AppState\";\n");
  tree.Write("app/app_state.h", "#pragma once\n#include \"base/device.h\"\nstruct AppState {};\n");
  tree.Write("app/loop.cpp", "#include \"app/app_state.h\"\n#include \"formats/reader.h\"\n");
}

TEST(LayerCheckTest, ATreeThatKeepsItsLayersPasses) {
  testing::TempDir tree;
  WriteLayeredTree(tree);
  EXPECT_EQ(Check(tree), std::vector<std::string>{});
}

TEST(LayerCheckTest, EachBrokenRuleIsReportedWithItsFileAndLine) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"UpwardInclude", "formats/bad.cpp", "#include \"base/text.h\"\n#include \"app/app_state.h\"\n",
       "formats/bad.cpp:2: formats may not include app/app_state.h"},
      {"RestrictedHeader", "formats/device_user.cpp", "#include \"base/device.h\"\n",
       "formats/device_user.cpp:1: base/device.h is for app only"},
      {"RestrictedName", "formats/state.h", "struct AppState;\n", "formats/state.h: names AppState"},
      {"UndeclaredFolder", "render/draw.cpp", "\n", "render/draw.cpp: folder render is not a module"},
      {"IncludeBesideTheFile", "base/up.h", "#include \"../app/app_state.h\"\n",
       "base/up.h:1: base may not include app/app_state.h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree per case keeps one case's bad file out of the next one's count.
    testing::TempDir tree;
    WriteLayeredTree(tree);
    tree.Write(c.file, c.text);
    std::vector<std::string> problems = Check(tree);
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 matches only at the start, so the expected text is a prefix and the
    // rest of the message may vary.
    EXPECT_EQ(problems[0].rfind(c.expected, 0), 0u) << problems[0];
  }
}

TEST(LayerCheckTest, ACycleOfFilesInsideOneModuleIsReported) {
  testing::TempDir tree;
  WriteLayeredTree(tree);
  // Both files belong to formats, so the module rules have no objection and the cycle is the
  // single problem.
  tree.Write("formats/a.h", "#include \"formats/b.h\"\n");
  tree.Write("formats/b.h", "#include \"formats/a.h\"\n");
  std::vector<std::string> problems = Check(tree);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("include cycle"), std::string::npos) << problems[0];
}

TEST(LayerCheckTest, RulesWhoseModulesFormACycleOrNameUnknownModulesAreRefused) {
  std::vector<std::string> errors;
  // The second line for a replaces its list, giving a -> b and b -> a. Each name is declared by
  // the time it is used, so the cycle is the only error.
  ParseRules("module base\nmodule a: base\nmodule b: a\nmodule a: b\n", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cycle"), std::string::npos);
  errors.clear();
  // One error is for later, used before its declaration; the other is for the unknown kind
  // "bogus". A line without a colon is otherwise readable, as "module later" shows.
  ParseRules("module a: later\nmodule later\nbogus line\n", errors);
  EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
}  // namespace kq::layers
