// The files content names, as the player sees them: names resolved the Windows way, whole-file
// reads, streams for what is read in pieces (video clips), and a current directory. NativeFileSystem
// (native_file_system.h) works on the disk; tests use one held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// One file opened for reading.
class FileStream {
 public:
  virtual ~FileStream() = default;

  // The file's size in bytes when it was opened.
  virtual uint64_t Size() const = 0;
  // Reads up to `size` bytes at the current position and moves past them: the count read, 0 at the
  // end, -1 when the read fails.
  virtual int64_t Read(uint8_t* data, size_t size) = 0;
  // Moves to `offset` bytes from the start; false (the position unchanged) past the end.
  virtual bool Seek(uint64_t offset) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The current directory, as an absolute path of this file system (no trailing separator except
  // for "/").
  virtual const std::string& CurrentDirectory() const = 0;

  // The absolute path of an existing file or directory that `name` (relative to the current
  // directory, or absolute) stands for; empty when nothing matches. A leading separator or a drive
  // prefix (C:\ with any letter) starts from "/"; "." and ".." are applied to the name before the
  // files are looked at; a trailing separator asks for a directory.
  virtual std::string Resolve(std::string_view name) const = 0;

  // True when `name` is a regular file that opens for reading. A directory does not count.
  virtual bool FileExists(std::string_view name) const = 0;
  virtual bool DirectoryExists(std::string_view name) const = 0;

  // Reads the whole file; false (and `out` emptied) when it cannot be opened or read.
  virtual bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const = 0;

  // Opens the regular file `name` for reading in pieces, at its start; null when it cannot be opened.
  virtual std::unique_ptr<FileStream> OpenFile(std::string_view name) const = 0;

  // Makes `name` the current directory; false (nothing changes) when it is not a directory.
  virtual bool ChangeDirectory(std::string_view name) = 0;

  // Drops whatever the file system remembers of its directories, so files created or removed since
  // are seen at once.
  virtual void ForgetListings() const {}
};

// Reads `stream` from its current position to its end into `out`; false (and `out` emptied) when a
// read fails or the memory runs out.
bool ReadRest(FileStream& stream, std::vector<uint8_t>& out);

// A stream over bytes held in memory, which it shares (file systems that keep their files there).
std::unique_ptr<FileStream> StreamOverBytes(std::shared_ptr<const std::vector<uint8_t>> bytes);

// `name` inside `directory` (an absolute path), and the folder holding `path` ("/" at the top):
// the path arithmetic every file system of the player shares.
std::string JoinPath(const std::string& directory, std::string_view name);
std::string ParentPath(const std::string& path);

}  // namespace kq
