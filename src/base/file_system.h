// Opens the files content names, the Windows way, on a Linux file system: both separators, drive
// prefixes, names matched exactly, then ignoring case, then converted from cp932 to UTF-8. Keeps a
// current directory of its own; the process working directory is never changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

class FileSystem {
 public:
  // `startDirectory` is an absolute native path.
  explicit FileSystem(std::string startDirectory);

  // Absolute native path of the current directory (no trailing separator except for "/").
  const std::string& CurrentDirectory() const { return current_; }

  // The native path of an existing file or directory that `name` (relative to the current
  // directory, or absolute) stands for; empty when nothing matches.
  std::string Resolve(std::string_view name) const;

  // True when `name` is a regular file that opens for reading. A directory does not count.
  bool FileExists(std::string_view name) const;
  bool DirectoryExists(std::string_view name) const;

  // Reads the whole file; false (and `out` emptied) when it cannot be opened.
  bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const;

  // Makes `name` the current directory; false (nothing changes) when it is not a directory.
  bool ChangeDirectory(std::string_view name);

 private:
  // Name of the entry of `directory` that `component` matches, or empty.
  std::string MatchComponent(const std::string& directory, const std::string& component) const;
  const std::vector<std::string>& Listing(const std::string& directory) const;

  std::string current_;
  mutable std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace kq
