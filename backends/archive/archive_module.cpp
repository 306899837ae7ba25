// The archive module's entry: the programs load this shared object when they start in an archive.
#include "archive/archive_file_system.h"

extern "C" __attribute__((visibility("default"))) kq::FileSystem* kq_open_archive(const char* path,
                                                                                  std::string* error) {
  return kq::ArchiveFileSystem::Open(path, *error).release();
}
