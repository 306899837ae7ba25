// Opens the files content names, the Windows way, on a Linux file system: both separators, drive
// prefixes, names matched exactly, then ignoring case, then converted from cp932 to UTF-8. Keeps a
// current directory of its own; the process working directory is never changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_system.h"

namespace kq {

class NativeFileSystem final : public FileSystem {
 public:
  // `startDirectory` is an absolute native path.
  explicit NativeFileSystem(std::string startDirectory);

  // Absolute native path of the current directory (no trailing separator except for "/").
  const std::string& CurrentDirectory() const override { return current_; }

  // The native path of an existing file or directory that `name` (relative to the current
  // directory, or absolute) stands for; empty when nothing matches. A leading separator or a drive
  // prefix (C:\ with any letter) starts from "/"; "." and ".." are applied to the name before the disk
  // is looked at; a trailing separator asks for a directory.
  std::string Resolve(std::string_view name) const override;

  // True when `name` is a regular file that opens for reading. A directory does not count.
  bool FileExists(std::string_view name) const override;
  bool DirectoryExists(std::string_view name) const override;

  // Reads the whole file; false (and `out` emptied) when it cannot be opened.
  bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const override;

  std::unique_ptr<FileStream> OpenFile(std::string_view name) const override;

  // Makes `name` the current directory; false (nothing changes) when it is not a directory.
  bool ChangeDirectory(std::string_view name) override;

  // Drops every cached directory listing, so files created or removed since are seen at once.
  void ForgetListings() const override { listings_.clear(); }

 private:
  enum class Want : uint8_t { Any, File, Directory };
  enum class EntryKind : uint8_t { Other, File, Directory };

  struct DirectoryListing {
    bool readable = false;
    std::vector<std::string> names;  // sorted by bytes
    std::vector<EntryKind> kinds;    // by index into `names`
    // (folded name, index into `names`), sorted: ASCII folding of every name, and cp932-aware folding
    // (lead/trail pairs kept) of the names that hold bytes >= 0x80.
    std::vector<std::pair<std::string, uint32_t>> asciiFolded;
    std::vector<std::pair<std::string, uint32_t>> cp932Folded;
    int64_t modifiedNs = 0;  // the directory's modification time when it was read
    int64_t readAtNs = 0;    // wall-clock time just before it was read
  };

  // The native path `name` stands for, from the cached listings, with the kind wanted; empty when none.
  std::string Lookup(std::string_view name, Want want) const;
  // Name of the entry of `directory` that `component` matches with the kind wanted, or empty.
  std::string MatchComponent(const std::string& directory, std::string_view component, Want want) const;
  std::string FindInListing(const DirectoryListing& listing, std::string_view component, Want want) const;
  const DirectoryListing& Listing(const std::string& directory) const;
  // A lookup in `listing` missed: true when the directory may have changed since it was read.
  bool ListingIsStale(const std::string& directory, const DirectoryListing& listing) const;
  // Opens the regular file `name` for reading: a descriptor, or -1; `size` gets its size when given.
  int OpenDescriptor(std::string_view name, uint64_t* size = nullptr) const;
  // The native path of the existing directory `name`, or empty.
  std::string ExistingDirectory(std::string_view name) const;

  std::string current_;
  mutable std::map<std::string, DirectoryListing> listings_;
};

}  // namespace kq
