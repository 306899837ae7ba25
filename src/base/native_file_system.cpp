// The content file system on the disk: Windows-style names (either separator, drive prefixes, any
// case, cp932 bytes) resolved component by component against cached directory listings.
#include "base/native_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <new>

#include "base/ascii_case.h"
#include "base/content_name.h"
#include "base/cp932.h"

namespace kq {

namespace {

// A listing read within this long after the directory last changed may miss a change made in the same
// timestamp granule (2 s on FAT), so a miss in it reads the directory again.
constexpr int64_t RACY_WINDOW_NS = 2'000'000'000;

// Folds ASCII letters but leaves the second byte of a cp932 pair alone: 0x83 0x41 is a katakana,
// not 0x83 followed by 'A'.
std::string FoldCp932(std::string_view text) {
  std::string folded(text);
  for (size_t i = 0; i < folded.size(); ++i) {
    if (IsCp932Lead(static_cast<unsigned char>(folded[i])) && i + 1 < folded.size()) {
      ++i;
    } else {
      folded[i] = FoldAsciiCase(folded[i]);
    }
  }
  return folded;
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A descriptor of a regular file, read and moved in place.
class DescriptorStream final : public FileStream {
 public:
  DescriptorStream(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~DescriptorStream() override { close(fd_); }
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  uint64_t Size() const override { return size_; }
  int64_t Read(uint8_t* data, size_t size) override {
    for (;;) {
      ssize_t n = read(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? -1 : static_cast<int64_t>(n);
    }
  }
  bool Seek(uint64_t offset) override {
    if (offset > size_) return false;
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

NativeFileSystem::NativeFileSystem(std::string startDirectory) {
  std::filesystem::path start(std::move(startDirectory));
  std::error_code ec;
  if (start.is_relative()) start = std::filesystem::absolute(start, ec);
  std::string normal = start.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  current_ = normal.empty() ? std::string(1, '/') : std::move(normal);
}

std::string NativeFileSystem::Lookup(std::string_view name, Want want) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  ContentName resolved = ResolveContentName(name, current_);
  std::string path = std::move(resolved.start);
  const std::vector<std::string_view>& parts = resolved.parts;
  if (parts.empty()) return want == Want::File ? std::string() : path;

  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    Want wanted = last && !resolved.trailingSeparator ? want : Want::Directory;
    std::string entry = MatchComponent(path, parts[i], wanted);
    if (entry.empty()) return {};
    path = JoinPath(path, entry);
  }
  return path;
}

std::string NativeFileSystem::MatchComponent(const std::string& directory, std::string_view component,
                                             Want want) const {
  const DirectoryListing* listing = &Listing(directory);
  std::string found = FindInListing(*listing, component, want);
  if (found.empty() && ListingIsStale(directory, *listing)) {
    listings_.erase(directory);
    listing = &Listing(directory);
    found = FindInListing(*listing, component, want);
  }
  if (found.empty() && !listing->readable) {
    // A directory we may enter but not list (mode 0711): only exact names can be found.
    std::string candidates[2] = {std::string(component), Cp932ToUtf8(component)};
    for (const std::string& candidate : candidates) {
      struct stat st;
      if (stat(JoinPath(directory, candidate).c_str(), &st) != 0) continue;
      if (want == Want::Any || (want == Want::File && S_ISREG(st.st_mode)) ||
          (want == Want::Directory && S_ISDIR(st.st_mode))) {
        return candidate;
      }
    }
  }
  return found;
}

std::string NativeFileSystem::FindInListing(const DirectoryListing& listing, std::string_view component,
                                            Want want) const {
  auto fits = [&](uint32_t index) {
    EntryKind kind = listing.kinds[index];
    return want == Want::Any || (want == Want::File && kind == EntryKind::File) ||
           (want == Want::Directory && kind == EntryKind::Directory);
  };
  auto exact = [&](std::string_view name) -> int64_t {
    auto it = std::lower_bound(listing.names.begin(), listing.names.end(), name,
                               [](const std::string& a, std::string_view b) { return a < b; });
    if (it == listing.names.end() || *it != name) return -1;
    uint32_t index = static_cast<uint32_t>(it - listing.names.begin());
    return fits(index) ? static_cast<int64_t>(index) : -1;
  };
  // Entries equal to `key` once folded come in sorted-name order, so the first that fits wins.
  auto folded = [&](const std::vector<std::pair<std::string, uint32_t>>& table,
                    const std::string& key) -> int64_t {
    auto it = std::lower_bound(
        table.begin(), table.end(), key,
        [](const std::pair<std::string, uint32_t>& a, const std::string& b) { return a.first < b; });
    for (; it != table.end() && it->first == key; ++it) {
      if (fits(it->second)) return it->second;
    }
    return -1;
  };

  int64_t index = exact(component);
  if (index < 0) {
    bool high = HasHighBytes(component);
    if (!high || IsValidUtf8(component)) {
      index = folded(listing.asciiFolded, FoldAscii(component));
    } else {
      index = folded(listing.cp932Folded, FoldCp932(component));
    }
    if (index < 0 && high) {
      std::string utf8 = Cp932ToUtf8(component);
      if (utf8 != component) {
        index = exact(utf8);
        if (index < 0) index = folded(listing.asciiFolded, FoldAscii(utf8));
      }
    }
  }
  return index < 0 ? std::string() : listing.names[static_cast<size_t>(index)];
}

const NativeFileSystem::DirectoryListing& NativeFileSystem::Listing(const std::string& directory) const {
  auto cached = listings_.find(directory);
  if (cached != listings_.end()) return cached->second;

  DirectoryListing& listing = listings_[directory];
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  listing.readAtNs = Nanoseconds(now);
  struct stat dirStat;
  if (stat(directory.c_str(), &dirStat) == 0) listing.modifiedNs = Nanoseconds(dirStat.st_mtim);

  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return listing;
  listing.readable = true;
  std::vector<std::pair<std::string, EntryKind>> entries;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::Other;
    if (entry->d_type == DT_REG) {
      kind = EntryKind::File;
    } else if (entry->d_type == DT_DIR) {
      kind = EntryKind::Directory;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;  // follow links: a link to a folder is a folder
      if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0) {
        kind = S_ISREG(st.st_mode)   ? EntryKind::File
               : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                     : EntryKind::Other;
      }
    }
    entries.emplace_back(std::string(name), kind);
  }
  closedir(dir);

  std::sort(entries.begin(), entries.end());
  listing.names.reserve(entries.size());
  listing.kinds.reserve(entries.size());
  listing.asciiFolded.reserve(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].first;
    listing.asciiFolded.emplace_back(FoldAscii(name), i);
    if (HasHighBytes(name)) listing.cp932Folded.emplace_back(FoldCp932(name), i);
    listing.names.push_back(std::move(entries[i].first));
    listing.kinds.push_back(entries[i].second);
  }
  std::sort(listing.asciiFolded.begin(), listing.asciiFolded.end());
  std::sort(listing.cp932Folded.begin(), listing.cp932Folded.end());
  return listing;
}

bool NativeFileSystem::ListingIsStale(const std::string& directory, const DirectoryListing& listing) const {
  struct stat st;
  if (stat(directory.c_str(), &st) != 0) return listing.readable;
  int64_t modified = Nanoseconds(st.st_mtim);
  return modified != listing.modifiedNs || listing.readAtNs - modified < RACY_WINDOW_NS;
}

std::string NativeFileSystem::Resolve(std::string_view name) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string path = Lookup(name, Want::Any);
    if (path.empty()) return {};
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    ForgetListings();  // a cached entry has gone: look again on fresh listings
  }
  return {};
}

int NativeFileSystem::OpenDescriptor(std::string_view name, uint64_t* size) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string path = Lookup(name, Want::File);
    if (path.empty()) return -1;
    // Non-blocking so that a FIFO put where a file was cannot stall the player.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (size != nullptr) *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        return fd;
      }
      close(fd);
      return -1;
    }
    if (errno != ENOENT && errno != ENOTDIR) return -1;
    ForgetListings();
  }
  return -1;
}

bool NativeFileSystem::FileExists(std::string_view name) const {
  int fd = OpenDescriptor(name);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<FileStream> NativeFileSystem::OpenFile(std::string_view name) const {
  uint64_t size = 0;
  int fd = OpenDescriptor(name, &size);
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorStream>(fd, size);
}

bool NativeFileSystem::DirectoryExists(std::string_view name) const {
  return !ExistingDirectory(name).empty();
}

std::string NativeFileSystem::ExistingDirectory(std::string_view name) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string path = Lookup(name, Want::Directory);
    if (path.empty()) return {};
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? path : std::string();
    ForgetListings();
  }
  return {};
}

bool NativeFileSystem::ReadFile(std::string_view name, std::vector<uint8_t>& out) const {
  uint64_t size = 0;
  int fd = OpenDescriptor(name, &size);
  if (fd < 0) {
    out.clear();
    return false;
  }
  bool ok = true;
  try {
    // One byte of room beyond the reported size: a read that comes back short once the reported size
    // is in has met the end, so the whole file usually takes one read. Short reads before that (some
    // network and user-space file systems give them), and files reporting no size, read on to the end.
    // The bytes `out` already holds are read over rather than cleared: a caller reading file after
    // file into one buffer has it zero-filled only where it grows.
    if (size > static_cast<uint64_t>(PTRDIFF_MAX) - 1) throw std::bad_alloc();
    const auto expected = static_cast<size_t>(size);
    if (out.size() < expected + 1) out.resize(expected + 1);
    size_t got = 0;
    for (;;) {
      if (got == out.size()) out.resize(out.size() * 2);
      ssize_t n = read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (expected > 0 && got >= expected && got < out.size()) break;
    }
    out.resize(got);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  close(fd);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

bool NativeFileSystem::ChangeDirectory(std::string_view name) {
  std::string path = ExistingDirectory(name);
  if (path.empty()) return false;
  current_ = std::move(path);
  return true;
}

}  // namespace kq
