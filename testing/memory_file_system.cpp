// The file system in memory: path lookup over the added files and folders, streams over shared
// bytes, and the open counts.
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ascii_case.h"
#include "base/content_name.h"

namespace kq {

// Keeps files and folders under absolute path strings. Absolute normalises the paths used to build
// the tree, while names asked for later go through Lookup, which matches one component at a time
// with MatchChild. ReadFile and OpenFile share Open, which counts the access and hands out shared
// bytes.
MemoryFileSystem::MemoryFileSystem(std::string currentDirectory) : current_("/") {
  directories_.insert("/");
  current_ = Absolute(currentDirectory);
  AddDirectory(current_);
}

// Works on the text alone, without checking that anything exists. With "/game" current,
// "../a//./b" becomes "/a/b": empty and "." parts are skipped, ".." drops the last folder.
std::string MemoryFileSystem::Absolute(std::string_view path) const {
  std::string result = !path.empty() && path[0] == '/' ? std::string("/") : current_;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      result = ParentPath(result);
    } else if (!part.empty() && part != ".") {
      result = JoinPath(result, part);
    }
    start = end + 1;
  }
  return result;
}

void MemoryFileSystem::AddDirectory(std::string_view path) {
  // Stops at the first folder already known, because its parents were added along with it. The
  // root, inserted by the constructor, ends the climb at the latest.
  for (std::string directory = Absolute(path); directories_.insert(directory).second && directory != "/";) {
    directory = ParentPath(directory);
  }
}

void MemoryFileSystem::AddFile(std::string_view path, std::vector<uint8_t> bytes) {
  std::string absolute = Absolute(path);
  AddDirectory(ParentPath(absolute));
  // Adding a path again installs a new vector instead of altering the old one, so bytes already
  // handed out do not change.
  files_[absolute] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void MemoryFileSystem::AddFile(std::string_view path, std::string_view text) {
  AddFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Expects the full path as stored, since the key is neither made absolute nor case-folded; a
// relative name gives 0.
int MemoryFileSystem::OpenCount(std::string_view path) const {
  auto it = opens_.find(std::string(path));
  return it == opens_.end() ? 0 : it->second;
}

std::string MemoryFileSystem::MatchChild(const std::string& directory, std::string_view component,
                                         Want want) const {
  auto fits = [&](const std::string& path) {
    bool file = files_.count(path) > 0;
    bool folder = directories_.count(path) > 0;
    return (want != Want::Directory && file) || (want != Want::File && folder);
  };
  std::string exact = JoinPath(directory, component);
  // An exact spelling wins, so "/A.txt" and "/a.txt" can exist side by side.
  if (fits(exact)) return exact;
  // Any case: the first child, in sorted order, whose folded name matches.
  std::string folded = FoldAscii(component);
  // The closing slash keeps "/database/x" from counting as inside "/data".
  std::string prefix = directory == "/" ? "/" : directory + "/";
  std::set<std::string> candidates;
  for (const auto& [path, bytes] : files_) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) candidates.insert(path);
  }
  for (const std::string& path : directories_) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) candidates.insert(path);
  }
  for (const std::string& path : candidates) {
    std::string_view rest = std::string_view(path).substr(prefix.size());
    // The prefix also lets deeper descendants through; only direct children may match.
    if (rest.find('/') != std::string_view::npos) continue;
    if (FoldAscii(rest) == folded && fits(path)) return path;
  }
  return {};
}

std::string MemoryFileSystem::Lookup(std::string_view name, Want want) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  ContentName resolved = ResolveContentName(name, current_);
  std::string path = std::move(resolved.start);
  const std::vector<std::string_view>& parts = resolved.parts;
  const bool trailing = resolved.trailingSeparator;
  if (parts.empty()) return want == Want::File ? std::string() : path;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    // Carries on with the stored spelling, so the result shows how the entry was added, not how it
    // was asked for.
    path = MatchChild(path, parts[i], last && !trailing ? want : Want::Directory);
    if (path.empty()) return {};
  }
  return path;
}

std::string MemoryFileSystem::Resolve(std::string_view name) const { return Lookup(name, Want::Any); }

bool MemoryFileSystem::FileExists(std::string_view name) const { return !Lookup(name, Want::File).empty(); }

bool MemoryFileSystem::DirectoryExists(std::string_view name) const {
  return !Lookup(name, Want::Directory).empty();
}

MemoryFileSystem::Bytes MemoryFileSystem::Open(std::string_view name) const {
  std::string path = Lookup(name, Want::File);
  if (path.empty()) return nullptr;
  // Counted under the matched path, so differently cased names add to one total; names not found
  // are not counted.
  ++opens_[path];
  return files_.at(path);
}

bool MemoryFileSystem::ReadFile(std::string_view name, std::vector<uint8_t>& out) const {
  Bytes bytes = Open(name);
  if (!bytes) {
    out.clear();
    return false;
  }
  out = *bytes;
  return true;
}

std::unique_ptr<FileStream> MemoryFileSystem::OpenFile(std::string_view name) const {
  Bytes bytes = Open(name);
  if (!bytes) return nullptr;
  return StreamOverBytes(std::move(bytes));
}

bool MemoryFileSystem::ChangeDirectory(std::string_view name) {
  std::string path = Lookup(name, Want::Directory);
  if (path.empty()) return false;
  current_ = std::move(path);
  return true;
}

}  // namespace kq
