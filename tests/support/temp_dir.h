// A temporary folder for one test's fixture files, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kq::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Absolute path of `relative` inside the folder.
  std::string File(std::string_view relative) const;
  // Writes bytes to `relative`, making the folders on the way.
  void Write(std::string_view relative, std::span<const uint8_t> bytes) const;
  void Write(std::string_view relative, std::string_view text) const;
  void MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace kq::testing
