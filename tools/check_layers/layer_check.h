// The layer check: reads the modules of a source tree with the includes each may make, and finds
// every include that crosses a layer upwards, names a header its module may not see, or closes a
// cycle of files.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kq::layers {

struct Rules {
  // Module (a folder directly under the source root) -> the other modules it may include.
  std::map<std::string, std::set<std::string>> allowed;
  // Header (path under the source root) -> the only modules that may include it.
  std::map<std::string, std::set<std::string>> restrictedHeaders;
  // Identifier -> the only modules whose files may name it.
  std::map<std::string, std::set<std::string>> restrictedNames;
};

// Parses the rules text; errors (unknown lines, modules named before they are declared, a module
// graph with a cycle) go to `errors`.
Rules ParseRules(const std::string& text, std::vector<std::string>& errors);

// Every violation in the tree under `sourceRoot`, one readable line each; empty when it holds.
std::vector<std::string> CheckTree(const Rules& rules, const std::filesystem::path& sourceRoot);

}  // namespace kq::layers
