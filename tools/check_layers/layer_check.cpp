// The layer check over a source tree: module edges, restricted headers and names, file cycles.
#include "check_layers/layer_check.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace kq::layers {
namespace fs = std::filesystem;

namespace {

// Turns a rules text into lookup maps and tests a source tree against them. ParseRules reads the
// text line by line and gathers errors instead of stopping, so its result is meaningful only when
// the error list stays empty. CheckTree then walks the sorted source files, checks each quoted
// include and each restricted name, and collects the include edges between files. HasCycle serves
// both halves: once for the module graph, once for the file graph, each time after the graph is
// complete.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// "module NAME: A B C", "header PATH: A B", "name IDENTIFIER: A B".
bool ParseLine(const std::string& line, std::string& kind, std::string& subject, std::vector<std::string>& list) {
  size_t colon = line.find(':');
  std::vector<std::string> head = Words(line.substr(0, colon));
  // The part before the colon must be exactly a kind and a subject. Without a colon the whole line
  // is that part, and the list comes out empty.
  if (head.size() != 2) return false;
  kind = head[0];
  subject = head[1];
  list = colon == std::string::npos ? std::vector<std::string>{} : Words(line.substr(colon + 1));
  return true;
}

// Depth-first search that stops at the first cycle and stores its closing edge in where, which is
// left alone when there is none. For a -> b and b -> a it visits a, then b, meets a still on the
// path and reports "b -> a".
bool HasCycle(const std::map<std::string, std::set<std::string>>& graph, std::string& where) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    auto edges = graph.find(node);
    // A node without an entry of its own, such as a header that includes nothing from the tree, is
    // a leaf.
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          where = node + " -> " + next;
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    // Marking the node done lets several paths lead to it without being taken for a cycle, and
    // spares a second visit.
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (state[node] == 0 && visit(node)) return true;
  }
  return false;
}

// Extensions are compared exactly, case included; files with other endings are not examined.
bool IsSource(const fs::path& path) {
  std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with comments and string literals blanked, so names in them are not counted.
std::string CodeOnly(const std::string& text) {
  // Characters are overwritten in place and newlines kept, so the result has the same length and
  // lines as the input.
  std::string code = text;
  enum { Code, Line, Block, String, Char } mode = Code;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    char next = i + 1 < code.size() ? code[i + 1] : '\0';
    switch (mode) {
      case Code:
        if (c == '/' && next == '/') mode = Line;
        else if (c == '/' && next == '*') mode = Block;
        else if (c == '"') mode = String;
        else if (c == '\'') mode = Char;
        break;
      case Line:
        if (c == '\n') mode = Code;
        else code[i] = ' ';
        break;
      case Block:
        // Both characters of the end mark are consumed together; otherwise the slash would be read
        // again as code and could seem to open another comment.
        if (c == '*' && next == '/') {
          code[i] = code[i + 1] = ' ';
          ++i;
          mode = Code;
        } else if (c != '\n') {
          code[i] = ' ';
        }
        break;
      case String:
      case Char:
        // Blanks the backslash with the character after it, so an escaped quote does not end the
        // literal.
        if (c == '\\') {
          code[i] = ' ';
          if (i + 1 < code.size()) code[++i] = ' ';
        } else if (c == (mode == String ? '"' : '\'')) {
          // The quotes themselves stay: "AppState" becomes two quotes around eight spaces.
          mode = Code;
        } else if (c != '\n') {
          code[i] = ' ';
        }
        break;
    }
  }
  return code;
}

// A set iterates in sorted order, so messages list modules alphabetically, whatever their order in
// the rules.
std::string Join(const std::set<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text.empty() ? "(none)" : text;
}

}  // namespace

Rules ParseRules(const std::string& text, std::vector<std::string>& errors) {
  Rules rules;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Comments are cut before parsing, and lines left blank are skipped but still counted, so
    // error numbers match the text.
    line = line.substr(0, line.find('#'));
    if (Words(line).empty()) continue;
    std::string kind, subject;
    std::vector<std::string> list;
    if (!ParseLine(line, kind, subject, list)) {
      errors.push_back("rules line " + std::to_string(number) + ": cannot read \"" + line + "\"");
      continue;
    }
    // Runs before the subject is stored, so a module's first line cannot list the module itself.
    // An undeclared name is reported, but the rule is still stored.
    for (const std::string& module : list) {
      if (!rules.allowed.count(module)) {
        errors.push_back("rules line " + std::to_string(number) + ": module " + module + " is not declared above");
      }
    }
    std::set<std::string> modules(list.begin(), list.end());
    if (kind == "module") {
      // A repeated subject replaces the earlier list and does not add to it.
      rules.allowed[subject] = modules;
    } else if (kind == "header") {
      rules.restrictedHeaders[subject] = modules;
    } else if (kind == "name") {
      rules.restrictedNames[subject] = modules;
    } else {
      errors.push_back("rules line " + std::to_string(number) + ": unknown kind \"" + kind + "\"");
    }
  }
  std::string where;
  // A first declaration can name only modules above it, so if no other error was found, a cycle
  // must come from a repeated module line.
  if (HasCycle(rules.allowed, where)) errors.push_back("rules: the module edges make a cycle at " + where);
  return rules;
}

std::vector<std::string> CheckTree(const Rules& rules, const fs::path& sourceRoot) {
  std::vector<std::string> problems;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());

  // Matches only the quoted form at the start of a line; group 1 is the path. Includes in angle
  // brackets are not checked.
  static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::string, std::set<std::string>> fileGraph;  // file -> files it includes, under the root
  for (const fs::path& file : files) {
    std::string relative = fs::relative(file, sourceRoot).generic_string();
    std::string module = relative.substr(0, relative.find('/'));
    if (relative.find('/') == std::string::npos) continue;  // files at the root belong to no module
    auto allowed = rules.allowed.find(module);
    if (allowed == rules.allowed.end()) {
      problems.push_back(relative + ": folder " + module + " is not a module of the rules");
      continue;
    }
    std::string text = ReadAll(file);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      std::smatch match;
      // Uses the raw line, because CodeOnly would blank the quoted path.
      if (!std::regex_search(line, match, includeLine)) continue;
      std::string included = match[1].str();
      std::string target = included;
      // A path under the root wins over one beside the including file.
      if (!fs::exists(sourceRoot / target)) {
        fs::path beside = file.parent_path() / included;
        if (!fs::exists(beside)) continue;  // not a file of this tree
        // Brings the path into the form the rules and the graph use: "../app/app_state.h" in
        // base/up.h becomes "app/app_state.h".
        target = fs::relative(beside, sourceRoot).lexically_normal().generic_string();
      }
      // Permitted includes are recorded too, since a cycle can lie wholly inside one module.
      fileGraph[relative].insert(target);
      std::string where = relative + ":" + std::to_string(number) + ": ";
      std::string targetModule = target.substr(0, target.find('/'));
      // A module may include its own files without being listed in its own rule.
      if (targetModule != module && !allowed->second.count(targetModule)) {
        problems.push_back(where + module + " may not include " + target + " (" + module +
                           " may include: " + Join(allowed->second) + ")");
      }
      // Independent of the module check, so one include can cause two problems. It also binds the
      // header's own module: with "header base/device.h: app", a file in base may not include it
      // either.
      auto restricted = rules.restrictedHeaders.find(target);
      if (restricted != rules.restrictedHeaders.end() && !restricted->second.count(module)) {
        problems.push_back(where + target + " is for " + Join(restricted->second) + " only");
      }
    }
    std::string code = CodeOnly(text);
    for (const auto& [name, modules] : rules.restrictedNames) {
      if (modules.count(module)) continue;
      // The word boundaries keep AppState from matching inside AppStateList. The name goes into
      // the pattern unescaped, so it has to be a plain identifier.
      std::regex word("\\b" + name + "\\b");
      if (std::regex_search(code, word)) problems.push_back(relative + ": names " + name + ", which is for " + Join(modules) + " only");
    }
  }

  std::string where;
  // Adds at most one problem, since the search ends at the first cycle; others appear only after
  // that one is broken.
  if (HasCycle(fileGraph, where)) problems.push_back("include cycle of files at " + where);
  return problems;
}

}  // namespace kq::layers
