// A file system held in memory for tests: files added by path, names resolved the Windows way
// (either separator, drive prefixes, "." and "..", any ASCII case), and a count of the times each
// file was opened for reading.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace kq {

class MemoryFileSystem final : public FileSystem {
 public:
  // Starts in `currentDirectory` (an absolute path with '/' separators), which exists.
  explicit MemoryFileSystem(std::string currentDirectory = "/");

  // Adds (or replaces) the file at `path` (absolute, or relative to the current directory, '/'
  // separators, exact case); the folders on its way come into existence.
  void AddFile(std::string_view path, std::vector<uint8_t> bytes);
  void AddFile(std::string_view path, std::string_view text);
  void AddDirectory(std::string_view path);

  // Times the file at the absolute path `path` was opened for reading (ReadFile or OpenFile).
  int OpenCount(std::string_view path) const;
  // Every file opened at least once, by absolute path.
  const std::map<std::string, int>& OpenCounts() const { return opens_; }
  void ResetOpenCounts() { opens_.clear(); }

  const std::string& CurrentDirectory() const override { return current_; }
  std::string Resolve(std::string_view name) const override;
  bool FileExists(std::string_view name) const override;
  bool DirectoryExists(std::string_view name) const override;
  bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const override;
  std::unique_ptr<FileStream> OpenFile(std::string_view name) const override;
  bool ChangeDirectory(std::string_view name) override;

 private:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  enum class Want : uint8_t { Any, File, Directory };

  std::string Absolute(std::string_view path) const;
  std::string Lookup(std::string_view name, Want want) const;
  std::string MatchChild(const std::string& directory, std::string_view component, Want want) const;
  Bytes Open(std::string_view name) const;

  std::string current_;
  std::map<std::string, Bytes> files_;
  std::set<std::string> directories_;
  mutable std::map<std::string, int> opens_;
};

}  // namespace kq
