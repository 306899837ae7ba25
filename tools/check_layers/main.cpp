// check_layers RULES SOURCE_ROOT: exits 1 and lists every include of the source tree that breaks the
// rules (an upward include, a restricted header or name, a cycle of files), 2 on usage errors.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "check_layers/layer_check.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_layers RULES SOURCE_ROOT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "check_layers: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> errors;
  kq::layers::Rules rules = kq::layers::ParseRules(text.str(), errors);
  for (const std::string& error : errors) std::fprintf(stderr, "check_layers: %s\n", error.c_str());
  if (!errors.empty()) return 2;
  std::vector<std::string> problems = kq::layers::CheckTree(rules, argv[2]);
  for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
  if (!problems.empty()) {
    std::printf("check_layers: %zu include(s) break the layers of %s\n", problems.size(), argv[1]);
    return 1;
  }
  std::printf("check_layers: the layers hold\n");
  return 0;
}
