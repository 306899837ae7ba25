// Reading a file stream to its end, streams over bytes in memory, and the path arithmetic the file
// systems share.
#include "base/file_system.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kq {

namespace {

class BytesStream final : public FileStream {
 public:
  explicit BytesStream(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_->size(); }
  int64_t Read(uint8_t* data, size_t size) override {
    size_t count = std::min(size, bytes_->size() - position_);
    if (count > 0) std::memcpy(data, bytes_->data() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }
  bool Seek(uint64_t offset) override {
    if (offset > bytes_->size()) return false;
    position_ = static_cast<size_t>(offset);
    return true;
  }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<FileStream> StreamOverBytes(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  return std::make_unique<BytesStream>(std::move(bytes));
}

bool ReadRest(FileStream& stream, std::vector<uint8_t>& out) {
  out.clear();
  try {
    size_t got = 0;
    // One byte of room beyond the size, so the read that finds the end needs no growth.
    out.resize(static_cast<size_t>(stream.Size()) + 1);
    for (;;) {
      if (got == out.size()) out.resize(out.size() * 2);
      int64_t n = stream.Read(out.data() + got, out.size() - got);
      if (n < 0) {
        out.clear();
        return false;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    out.resize(got);
  } catch (const std::bad_alloc&) {
    out.clear();
    out.shrink_to_fit();
    return false;
  }
  return true;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path != "/") path += '/';
  path += name;
  return path;
}

std::string ParentPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace kq
