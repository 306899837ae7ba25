// Resolving content names.
#include "base/content_name.h"

#include "base/cp932.h"
#include "base/file_system.h"

namespace kq {
namespace {

// Splits a name into components in one pass, applying "." and ".." as it goes, without looking at
// any file. The scan steps over whole cp932 pairs first, so only real separators end a component.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

ContentName ResolveContentName(std::string_view name, const std::string& current) {
  ContentName resolved;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
  resolved.start = !name.empty() && IsSeparator(name[0]) ? std::string("/") : current;
  // Bytes that form valid UTF-8 are never read as cp932 pairs, even where they would fit.
  const bool cp932Pairs = HasHighBytes(name) && !IsValidUtf8(name);
  size_t begin = 0;
  size_t i = 0;
  bool lastWasSeparator = false;
  auto component = [&](std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part != "..") {
      resolved.parts.push_back(part);
    } else if (resolved.parts.empty()) {
      // From "/d/e", "a/../../b" pushes and pops "a", then moves the start up to "/d" and leaves
      // "b".
      resolved.start = ParentPath(resolved.start);
    } else {
      resolved.parts.pop_back();
    }
  };
  while (i < name.size()) {
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (cp932Pairs && IsCp932Lead(b) && i + 1 < name.size() &&
        IsCp932Trail(static_cast<unsigned char>(name[i + 1]))) {
      i += 2;
      lastWasSeparator = false;
      continue;
    }
    if (IsSeparator(name[i])) {
      component(name.substr(begin, i - begin));
      begin = i + 1;
      lastWasSeparator = true;
    } else {
      lastWasSeparator = false;
    }
    ++i;
  }
  // After a trailing separator begin equals the size, so no last component is added.
  if (begin < name.size()) component(name.substr(begin));
  resolved.trailingSeparator = lastWasSeparator;
  return resolved;
}

}  // namespace kq
