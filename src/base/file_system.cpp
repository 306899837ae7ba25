// Content file system. (placeholder: exact names only)
#include "base/file_system.h"

#include <filesystem>
#include <fstream>

namespace kq {

namespace fs = std::filesystem;

FileSystem::FileSystem(std::string startDirectory) : current_(std::move(startDirectory)) {}

std::string FileSystem::Resolve(std::string_view name) const {
  fs::path p(std::string{name});
  if (p.is_relative()) p = fs::path(current_) / p;
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  return fs::weakly_canonical(p, ec).string();
}

bool FileSystem::FileExists(std::string_view name) const {
  std::string path = Resolve(name);
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileSystem::DirectoryExists(std::string_view name) const {
  std::string path = Resolve(name);
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool FileSystem::ReadFile(std::string_view name, std::vector<uint8_t>& out) const {
  out.clear();
  std::string path = Resolve(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool FileSystem::ChangeDirectory(std::string_view name) {
  std::string path = Resolve(name);
  std::error_code ec;
  if (path.empty() || !fs::is_directory(path, ec)) return false;
  current_ = path;
  return true;
}

std::string FileSystem::MatchComponent(const std::string&, const std::string&) const { return {}; }

const std::vector<std::string>& FileSystem::Listing(const std::string& directory) const {
  return listings_[directory];
}

}  // namespace kq
