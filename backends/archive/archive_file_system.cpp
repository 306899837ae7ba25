// The archive file system: the index read once at open, names matched the Windows way (either
// separator, any ASCII case, cp932 or UTF-8), entry bytes read through libarchive on first use.
#include "archive/archive_file_system.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/ascii_case.h"
#include "base/content_name.h"
#include "base/cp932.h"

namespace kq {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Archive names and the names content asks for meet in UTF-8: a name that is not UTF-8 is taken as
// cp932 (what Windows archivers wrote). In UTF-8 no byte of a multibyte character is a separator,
// so the cp932 byte 0x5C inside "表" cannot split a name once converted.
std::string CommonForm(std::string_view name) {
  return IsValidUtf8(name) ? std::string(name) : Cp932ToUtf8(name);
}

std::string_view DropDrive(std::string_view name) {
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
  return name;
}

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    if (i > start) parts.push_back(name.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// libarchive converts header names to the thread's character set: UTF-8 for the readers run here,
// whatever locale the program runs in, so names stored as UTF-16 (7z) or converted from cp932 (LZH)
// keep every character.
class Utf8Names {
 public:
  Utf8Names() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// The formats content is shipped in; only filters built into libarchive, never an outside program.
// Null, with libarchive's reason in `error`, when the file is no archive of these.
struct archive* NewReader(const std::string& path, std::string* error) {
  struct archive* reader = archive_read_new();
  if (reader == nullptr) {
    if (error != nullptr) *error = "out of memory";
    return nullptr;
  }
  archive_read_support_format_zip(reader);
  archive_read_support_format_lha(reader);
  // LZH headers carry no charset; the archives this player meets were made on Japanese Windows.
  archive_read_set_format_option(reader, "lha", "hdrcharset", "CP932");
  archive_read_support_format_7zip(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_compress(reader);
  if (archive_read_open_filename(reader, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    if (error != nullptr) {
      const char* text = archive_error_string(reader);
      *error = text != nullptr && *text != '\0' ? std::string(text) : std::string("cannot be read");
    }
    archive_read_free(reader);
    return nullptr;
  }
  return reader;
}

std::string ReaderError(struct archive* reader, const char* fallback) {
  const char* text = reader != nullptr ? archive_error_string(reader) : nullptr;
  return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
}

// The header's name as libarchive gives it; empty when it has none it can give.
std::string HeaderName(struct archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) name = archive_entry_pathname_utf8(entry);
  return name != nullptr ? std::string(name) : std::string();
}

}  // namespace

ArchiveFileSystem::ArchiveFileSystem(std::string archivePath) : archivePath_(std::move(archivePath)) {
  directories_["/"];
}

ArchiveFileSystem::~ArchiveFileSystem() { CloseCursor(); }

std::unique_ptr<ArchiveFileSystem> ArchiveFileSystem::Open(const std::string& archivePath,
                                                           std::string& error) {
  std::unique_ptr<ArchiveFileSystem> files(new (std::nothrow) ArchiveFileSystem(archivePath));
  if (!files) {
    error = "out of memory";
    return nullptr;
  }
  if (!files->ReadIndex(error)) return nullptr;
  return files;
}

bool ArchiveFileSystem::ReadIndex(std::string& error) {
  Utf8Names names;
  struct archive* reader = NewReader(archivePath_, &error);
  if (reader == nullptr) return false;
  bool ok = true;
  for (uint32_t ordinal = 0;; ++ordinal) {
    struct archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      error = ReaderError(reader, ordinal == 0 ? "not an archive" : "damaged archive");
      ok = false;
      break;
    }
    if (ordinal >= ARCHIVE_MAX_ENTRIES) {
      error = "more than " + std::to_string(ARCHIVE_MAX_ENTRIES) + " entries";
      ok = false;
      break;
    }
    std::string rawName = HeaderName(entry);
    if (rawName.empty() || rawName.size() > ARCHIVE_MAX_NAME_BYTES) continue;
    mode_t type = archive_entry_filetype(entry);
    // Links and special files are left out: a link could name something outside the archive.
    if (type != AE_IFREG && type != AE_IFDIR) continue;
    if (type == AE_IFREG && archive_entry_hardlink(entry) != nullptr) continue;
    bool sizeKnown = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0;
    uint64_t size = sizeKnown ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
    AddEntry(rawName, type == AE_IFDIR, ordinal, sizeKnown, size);
  }
  archive_read_free(reader);
  return ok;
}

std::string ArchiveFileSystem::AddDirectory(const std::string& parent, std::string_view name) {
  std::vector<Child>& children = directories_[parent].children;
  // Folders whose names differ only in case are one folder, as unpacking on Windows makes them.
  std::string folded = FoldAscii(name);
  for (const Child& child : children) {
    if (child.directory && child.folded == folded) return JoinPath(parent, child.name);
  }
  Child child{std::string(name), std::move(folded), true};
  auto at = std::lower_bound(children.begin(), children.end(), child,
                             [](const Child& a, const Child& b) { return a.name < b.name; });
  children.insert(at, child);
  std::string path = JoinPath(parent, child.name);
  directories_[path];
  return path;
}

void ArchiveFileSystem::AddEntry(std::string_view rawName, bool directory, uint32_t ordinal, bool sizeKnown,
                                 uint64_t size) {
  std::string common = CommonForm(rawName);
  // A name is always inside the archive: a drive or a leading separator only says "from the root",
  // and a name that climbs with ".." is left out rather than placed anywhere.
  std::vector<std::string_view> parts;
  for (std::string_view part : Components(DropDrive(common))) {
    if (part == ".") continue;
    if (part == "..") return;
    parts.push_back(part);
  }
  if (parts.empty()) return;
  std::string path = "/";
  for (size_t i = 0; i + 1 < parts.size(); ++i) path = AddDirectory(path, parts[i]);
  if (directory) {
    AddDirectory(path, parts.back());
    return;
  }
  std::string full = JoinPath(path, parts.back());
  auto existing = files_.find(full);
  if (existing == files_.end()) {
    std::vector<Child>& children = directories_[path].children;
    std::string name(parts.back());
    Child child{name, FoldAscii(name), false};
    auto at = std::lower_bound(children.begin(), children.end(), child,
                               [](const Child& a, const Child& b) { return a.name < b.name; });
    children.insert(at, std::move(child));
  }
  // A name the archive holds twice is the later entry, as unpacking it would leave it.
  files_[full] = FileEntry{ordinal, std::string(rawName), sizeKnown, size};
}

std::string ArchiveFileSystem::Lookup(std::string_view name, Want want) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  const std::string common = CommonForm(name);
  ContentName resolved = ResolveContentName(common, current_);
  std::string path = std::move(resolved.start);
  const std::vector<std::string_view>& parts = resolved.parts;
  const bool trailing = resolved.trailingSeparator;
  // A trailing separator asks for a folder, never a file.
  if (parts.empty() || (trailing && want == Want::File)) return want == Want::File ? std::string() : path;
  for (size_t i = 0; i < parts.size(); ++i) {
    Want wanted = i + 1 == parts.size() && !trailing ? want : Want::Directory;
    auto directory = directories_.find(path);
    if (directory == directories_.end()) return {};
    const std::vector<Child>& children = directory->second.children;
    auto fits = [&](const Child& child) {
      return wanted == Want::Any || (wanted == Want::Directory) == child.directory;
    };
    const Child* found = nullptr;
    auto at = std::lower_bound(children.begin(), children.end(), parts[i],
                               [](const Child& a, std::string_view b) { return a.name < b; });
    for (; at != children.end() && at->name == parts[i]; ++at) {
      if (fits(*at)) {
        found = &*at;
        break;
      }
    }
    if (found == nullptr) {
      // Any case: the first in sorted order whose folded name matches.
      std::string folded = FoldAscii(parts[i]);
      for (const Child& child : children) {
        if (child.folded == folded && fits(child)) {
          found = &child;
          break;
        }
      }
    }
    if (found == nullptr) return {};
    path = JoinPath(path, found->name);
  }
  return path;
}

std::string ArchiveFileSystem::Resolve(std::string_view name) const { return Lookup(name, Want::Any); }

bool ArchiveFileSystem::FileExists(std::string_view name) const { return !Lookup(name, Want::File).empty(); }

bool ArchiveFileSystem::DirectoryExists(std::string_view name) const {
  return !Lookup(name, Want::Directory).empty();
}

bool ArchiveFileSystem::ChangeDirectory(std::string_view name) {
  std::string path = Lookup(name, Want::Directory);
  if (path.empty()) return false;
  current_ = std::move(path);
  return true;
}

ArchiveFileSystem::Bytes ArchiveFileSystem::Load(std::string_view name) const {
  std::string path = Lookup(name, Want::File);
  auto file = files_.find(path);
  if (file == files_.end()) return nullptr;
  const FileEntry& entry = file->second;
  std::lock_guard<std::mutex> lock(mutex_);
  auto cached = cache_.find(entry.ordinal);
  if (cached != cache_.end()) return cached->second;
  Bytes bytes = ReadEntry(entry);
  if (!bytes) return nullptr;
  uint64_t size = bytes->size();
  if (size <= ARCHIVE_CACHE_BYTES) {
    while (cacheBytes_ + size > ARCHIVE_CACHE_BYTES && !cacheOrder_.empty()) {
      auto oldest = cache_.find(cacheOrder_.front());
      cacheBytes_ -= oldest->second->size();
      cache_.erase(oldest);
      cacheOrder_.pop_front();
    }
    cache_[entry.ordinal] = bytes;
    cacheOrder_.push_back(entry.ordinal);
    cacheBytes_ += size;
  }
  return bytes;
}

void ArchiveFileSystem::CloseCursor() const {
  if (cursor_ != nullptr) archive_read_free(cursor_);
  cursor_ = nullptr;
  cursorNext_ = 0;
}

ArchiveFileSystem::Bytes ArchiveFileSystem::ReadEntry(const FileEntry& entry) const {
  Utf8Names names;
  ++entryReads_;
  if (cursor_ == nullptr || cursorNext_ > entry.ordinal) {
    CloseCursor();
    cursor_ = NewReader(archivePath_, nullptr);
    if (cursor_ == nullptr) return nullptr;
  }
  struct archive_entry* header = nullptr;
  while (cursorNext_ <= entry.ordinal) {
    if (archive_read_next_header(cursor_, &header) < ARCHIVE_WARN) {
      CloseCursor();
      return nullptr;
    }
    ++cursorNext_;
  }
  // The archive was replaced since it was opened: its entries are not the ones indexed.
  if (HeaderName(header) != entry.rawName) {
    CloseCursor();
    return nullptr;
  }
  uint64_t limit = entry.sizeKnown ? entry.size : ARCHIVE_MAX_ENTRY_BYTES;
  if (limit > ARCHIVE_MAX_ENTRY_BYTES) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  std::vector<uint8_t>& data = *bytes;
  try {
    // The buffer grows with the bytes actually read, so a header stating a huge size costs nothing
    // until the entry delivers them.
    data.resize(static_cast<size_t>(std::min<uint64_t>(limit, 1 << 20)));
    size_t got = 0;
    for (;;) {
      if (got == data.size() && got < limit)
        data.resize(static_cast<size_t>(std::min<uint64_t>(limit, got * 2)));
      uint8_t spill[1];
      // Reading on at the limit finds the end, or shows the entry to be larger than stated.
      bool full = got == data.size();
      la_ssize_t n =
          archive_read_data(cursor_, full ? spill : data.data() + got, full ? 1 : data.size() - got);
      if (n < 0) {
        CloseCursor();
        return nullptr;
      }
      if (n == 0) break;
      if (full) return nullptr;
      got += static_cast<size_t>(n);
    }
    if (entry.sizeKnown && got != limit) return nullptr;  // fewer bytes than stated
    data.resize(got);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return bytes;
}

bool ArchiveFileSystem::ReadFile(std::string_view name, std::vector<uint8_t>& out) const {
  out.clear();
  Bytes bytes = Load(name);
  if (!bytes) return false;
  try {
    out = *bytes;
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

std::unique_ptr<FileStream> ArchiveFileSystem::OpenFile(std::string_view name) const {
  Bytes bytes = Load(name);
  if (!bytes) return nullptr;
  return StreamOverBytes(std::move(bytes));
}

}  // namespace kq
