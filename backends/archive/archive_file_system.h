// Content played straight from an archive (ZIP, LZH, 7z, tar and compressed tars) through
// libarchive: a read-only file system over the archive's entries, the archive's root as "/".
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

struct archive;

namespace kq {

// Limits on what an archive may hold; an archive past them is refused at open, an entry past them
// does not open.
constexpr size_t ARCHIVE_MAX_ENTRIES = 65536;
constexpr size_t ARCHIVE_MAX_NAME_BYTES = 1024;
constexpr uint64_t ARCHIVE_MAX_ENTRY_BYTES = 512ull << 20;
// Entry bytes kept after a read, so that content opening the same file again is not read twice.
constexpr uint64_t ARCHIVE_CACHE_BYTES = 64ull << 20;

class ArchiveFileSystem final : public FileSystem {
 public:
  // Reads the index of the archive at `archivePath` (entry names and sizes; no entry's bytes).
  // Null, with the reason in `error`, when the file is not an archive or its index is damaged.
  static std::unique_ptr<ArchiveFileSystem> Open(const std::string& archivePath, std::string& error);

  ~ArchiveFileSystem() override;
  ArchiveFileSystem(const ArchiveFileSystem&) = delete;
  ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

  // Paths are those inside the archive: "/" is its root; names are UTF-8.
  const std::string& CurrentDirectory() const override { return current_; }
  std::string Resolve(std::string_view name) const override;
  bool FileExists(std::string_view name) const override;
  bool DirectoryExists(std::string_view name) const override;
  // The entry's bytes are read from the archive on the first open; false when the entry is damaged
  // (a read error, fewer or more bytes than its header states).
  bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const override;
  std::unique_ptr<FileStream> OpenFile(std::string_view name) const override;
  bool ChangeDirectory(std::string_view name) override;

  // The number of times entry bytes were read out of the archive (cache misses).
  int EntryReads() const { return entryReads_; }

 private:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  enum class Want : uint8_t { Any, File, Directory };

  struct FileEntry {
    uint32_t ordinal = 0;  // position among the archive's headers
    std::string rawName;   // the header's name, to check that the archive is unchanged on reading
    bool sizeKnown = false;
    uint64_t size = 0;
  };
  struct Child {
    std::string name;    // UTF-8
    std::string folded;  // ASCII letters folded
    bool directory = false;
  };
  struct Directory {
    std::vector<Child> children;  // sorted by name
  };

  explicit ArchiveFileSystem(std::string archivePath);
  bool ReadIndex(std::string& error);
  void AddEntry(std::string_view rawName, bool directory, uint32_t ordinal, bool sizeKnown, uint64_t size);
  // The path of the folder `name` in `parent`, added when missing.
  std::string AddDirectory(const std::string& parent, std::string_view name);

  std::string Lookup(std::string_view name, Want want) const;
  Bytes Load(std::string_view name) const;
  Bytes ReadEntry(const FileEntry& entry) const;
  void CloseCursor() const;

  std::string archivePath_;
  std::string current_ = "/";
  std::map<std::string, Directory> directories_;  // by absolute path
  std::map<std::string, FileEntry> files_;        // by absolute path

  mutable std::mutex mutex_;
  // The reader left after the last entry read, and the ordinal of the header it reads next: entries
  // asked for in archive order are read in one pass.
  mutable struct archive* cursor_ = nullptr;
  mutable uint32_t cursorNext_ = 0;
  mutable std::map<uint32_t, Bytes> cache_;
  mutable std::deque<uint32_t> cacheOrder_;
  mutable uint64_t cacheBytes_ = 0;
  mutable int entryReads_ = 0;
};

}  // namespace kq
