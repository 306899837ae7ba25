// Temporary fixture folders.
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kq::testing {

namespace fs = std::filesystem;

// Owns a uniquely named folder under the system's temporary directory for the lifetime of the
// object. Names are resolved against it through File, and the text form of Write forwards to the
// byte form.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kqtest-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view relative) const {
  // `relative` must not start with a slash, since joining an absolute path would discard the
  // folder.
  return (fs::path(path_) / fs::path(std::string(relative))).string();
}

void TempDir::Write(std::string_view relative, std::span<const uint8_t> bytes) const {
  fs::path target = File(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(std::string_view relative, std::string_view text) const {
  Write(relative, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void TempDir::MakeDir(std::string_view relative) const { fs::create_directories(File(relative)); }

}  // namespace kq::testing
