// Checking the start path: each reason a folder or archive cannot be used gets its own message.
#include "archive/start_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/native_file_system.h"

#include "modules/backend_module.h"

namespace kq {

// The module's entry hands back a raw pointer that it has released, so the unique_ptr built here
// becomes its owner. A failed lookup leaves the loader's reason in the error, a failed open the
// archive's own.
std::unique_ptr<FileSystem> OpenArchiveThroughModule(const std::string& path, std::string& error) {
  using Open = FileSystem* (*)(const char* path, std::string* error);
  Open open = reinterpret_cast<Open>(LoadModuleEntry(ARCHIVE_MODULE, ARCHIVE_MODULE_ENTRY, error));
  if (open == nullptr) return nullptr;
  return std::unique_ptr<FileSystem>(open(path.c_str(), &error));
}

// Checks run from the path itself to its kind and then its permissions, so the first failure gives
// the most exact message. Messages quote the path as the caller gave it; the file system is opened
// with the absolute form.
std::unique_ptr<FileSystem> OpenStartPath(const std::string& path, std::string& error, ArchiveOpener opener) {
  if (path.empty()) {
    error = "no folder or archive given";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // When no absolute form can be made, the path goes on as given and the checks below judge it.
  std::string full = ec ? path : absolute.lexically_normal().string();
  // Every file of the content is opened by its absolute path, so that path must fit too.
  if (full.size() >= PATH_MAX) {
    error = "path too long: " + path;
    return nullptr;
  }
  struct stat st;
  if (stat(full.c_str(), &st) != 0) {
    // Saved at once, because building the message strings may change errno.
    int code = errno;
    if (code == ENOENT || code == ENOTDIR) {
      error = "no such folder or archive: " + path;
    } else if (code == ENAMETOOLONG) {
      error = "path too long: " + path;
    } else if (code == EACCES) {
      error = "cannot reach " + path + ": permission denied on a folder on its way";
    } else {
      error = "cannot use " + path + ": " + std::strerror(code);
    }
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    // Entering a folder needs the execute bit and listing it the read bit, so each is tested and
    // reported separately.
    if (access(full.c_str(), X_OK) != 0) {
      error = "cannot enter the folder " + path + ": permission denied";
      return nullptr;
    }
    if (access(full.c_str(), R_OK) != 0) {
      error = "cannot read the folder " + path + ": permission denied";
      return nullptr;
    }
    return std::make_unique<NativeFileSystem>(full);
  }
  // Pipes, sockets and devices stop here, before the opener could block on one.
  if (!S_ISREG(st.st_mode)) {
    error = "not a folder or an archive: " + path;
    return nullptr;
  }
  if (access(full.c_str(), R_OK) != 0) {
    error = "cannot read the archive " + path + ": permission denied";
    return nullptr;
  }
#if KQ_HAVE_LIBARCHIVE
  std::string reason;
  std::unique_ptr<FileSystem> archive = opener(full, reason);
  if (!archive) {
    error = "cannot open the archive " + path + ": " + reason;
    return nullptr;
  }
  return archive;
#else
  (void)opener;
  error = "not a folder: " + path + " (this build plays no archives)";
  return nullptr;
#endif
}

std::unique_ptr<FileSystem> OpenWorkingDirectory() {
  std::error_code ec;
  // Asking for the working directory fails when it has been removed; the error code keeps that
  // from throwing.
  std::filesystem::path start = std::filesystem::current_path(ec);
  return std::make_unique<NativeFileSystem>(ec ? std::string("/") : start.string());
}

}  // namespace kq
