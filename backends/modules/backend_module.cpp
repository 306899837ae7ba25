// Finding and loading the backend modules.
#include "modules/backend_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

#ifndef KQ_MODULE_RELATIVE_DIR
#define KQ_MODULE_RELATIVE_DIR "../lib/kqplayer"
#endif
#ifndef KQ_MODULE_INSTALL_DIR
#define KQ_MODULE_INSTALL_DIR "/usr/local/lib/kqplayer"
#endif

namespace kq {
namespace {

std::string ExecutableFolder() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void* LoadModuleEntry(const char* fileName, const char* entry, std::string& error) {
  // dlerror's text is per thread, but two loads of one module are kept apart all the same.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string here = ExecutableFolder();
  const std::string folders[] = {here, here + "/" KQ_MODULE_RELATIVE_DIR, KQ_MODULE_INSTALL_DIR};
  error.clear();
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + fileName;
    if (access(path.c_str(), R_OK) != 0) continue;
    // Local: the module's libraries stay out of the way of the program's own symbols.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = dlerror();
      error = reason != nullptr ? reason : path;
      return nullptr;
    }
    void* symbol = dlsym(module, entry);
    if (symbol == nullptr) error = path + " has no " + entry;
    return symbol;
  }
  error = std::string(fileName) + " not found next to the program or in " + KQ_MODULE_INSTALL_DIR;
  return nullptr;
}

}  // namespace kq
