// Names as content gives them, resolved the way Windows resolves them before any file is looked at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Where a name leads from a folder: the folder to start from and the components left to find in it.
struct ContentName {
  std::string start;
  std::vector<std::string_view> parts;  // views into the name given
  bool trailingSeparator = false;       // the name ends in a separator: it asks for a folder
};

// Either separator; a drive letter is dropped ("C:\x" is absolute, from "/", "C:x" relative to
// `current`); "." and ".." are applied to the name first, a ".." past its own components climbing
// from `current`. In cp932 text a separator byte that is the second byte of a pair (0x5C in "表"
// 0x95 0x5C) belongs to the character; UTF-8 text never has such pairs.
ContentName ResolveContentName(std::string_view name, const std::string& current);

}  // namespace kq
