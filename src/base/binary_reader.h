// Bounds-checked little-endian reader over bytes already in memory. Every read reports whether the
// bytes were there; a failed read leaves its destination untouched and marks the reader as short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kq {

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool Short() const { return short_; }

  bool ReadI32(int32_t& out) { return ReadRaw(&out, 4); }
  bool ReadU32(uint32_t& out) { return ReadRaw(&out, 4); }
  bool ReadU16(uint16_t& out) { return ReadRaw(&out, 2); }
  bool ReadI16(int16_t& out) { return ReadRaw(&out, 2); }
  bool ReadU8(uint8_t& out) { return ReadRaw(&out, 1); }
  bool ReadF32(float& out) { return ReadRaw(&out, 4); }
  bool ReadF64(double& out) { return ReadRaw(&out, 8); }

  // Copies `count` bytes; fails (copying nothing) when fewer remain.
  bool ReadBytes(void* out, size_t count) { return ReadRaw(out, count); }

  // Moves past `count` bytes; fails (staying put) when fewer remain.
  bool Skip(size_t count) {
    if (count > Remaining()) {
      short_ = true;
      return false;
    }
    position_ += count;
    return true;
  }

  // Reads a string stored as `length` bytes into a NUL-terminated field of `capacity` bytes. The
  // field keeps at most capacity - 1 bytes; the rest of the stored string is skipped. A negative
  // length reads nothing. Fails when the file holds fewer than `length` bytes (the field is then
  // filled with what is there).
  bool ReadFixedString(char* field, size_t capacity, int32_t length) {
    if (length <= 0) return true;
    size_t want = static_cast<size_t>(length);
    size_t available = want < Remaining() ? want : Remaining();
    size_t kept = available < capacity - 1 ? available : capacity - 1;
    std::memcpy(field, bytes_.data() + position_, kept);
    field[kept] = '\0';
    position_ += available;
    if (available < want) {
      short_ = true;
      return false;
    }
    return true;
  }

 private:
  bool ReadRaw(void* out, size_t count) {
    if (count > Remaining()) {
      short_ = true;
      return false;
    }
    // An empty copy may have no destination at all (an empty vector's data()).
    if (count == 0) return true;
    std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool short_ = false;
};

}  // namespace kq
