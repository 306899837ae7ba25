// The folder or archive a player is started in, as named on its command line: checked, and opened
// as the file system the content is read through.
#pragma once

#include <memory>
#include <string>

#include "base/file_system.h"

namespace kq {

// Opens the archive at an absolute path as a file system; null with the reason.
using ArchiveOpener = std::unique_ptr<FileSystem> (*)(const std::string& path, std::string& error);

// Opens archives through the archive module, loaded on the first call; without the module, null
// with the loader's reason.
std::unique_ptr<FileSystem> OpenArchiveThroughModule(const std::string& path, std::string& error);

// A file system rooted at `path`: the folder itself, or the archive's root (opened with `opener`).
// Null, with the reason in `error` (naming the path), when the path is missing, too long, not a
// folder or a readable archive, or may not be entered or read.
std::unique_ptr<FileSystem> OpenStartPath(const std::string& path, std::string& error,
                                          ArchiveOpener opener = OpenArchiveThroughModule);

// The file system of the process's working directory ("/" when it is gone).
std::unique_ptr<FileSystem> OpenWorkingDirectory();

}  // namespace kq
