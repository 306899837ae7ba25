// Sequential reading of a KQP file: the first read that runs out of bytes stops the whole file, so
// a truncated file keeps what was read before the cut and nothing after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/binary_reader.h"
#include "base/math_types.h"

namespace kq {

class KqpInput {
 public:
  explicit KqpInput(std::span<const uint8_t> bytes) : bytes_(bytes), reader_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Remaining() const { return ok_ ? reader_.Remaining() : 0; }
  // The bytes not yet read, for a caller that decodes a run of fields itself and then skips them.
  const uint8_t* Here() const { return bytes_.data() + reader_.Position(); }

  bool U8(uint8_t& out) { return ok_ && Check(reader_.ReadU8(out)); }
  bool U16(uint16_t& out) { return ok_ && Check(reader_.ReadU16(out)); }
  bool I32(int32_t& out) { return ok_ && Check(reader_.ReadI32(out)); }
  bool U32(uint32_t& out) { return ok_ && Check(reader_.ReadU32(out)); }
  bool F32(float& out) { return ok_ && Check(reader_.ReadF32(out)); }
  bool Skip(size_t count) { return ok_ && Check(reader_.Skip(count)); }

  bool Floats(float* out, int count) {
    for (int i = 0; i < count; ++i) {
      if (!F32(out[i])) return false;
    }
    return true;
  }
  // `count` bytes copied as they stand, all or none: the caller falls back to reading field by
  // field when fewer remain, so that a cut file keeps every whole field before the cut.
  bool Bytes(void* out, size_t count) { return ok_ && count <= reader_.Remaining() && reader_.ReadBytes(out, count); }
  bool Vector(Vec3& out) { return F32(out.x) && F32(out.y) && F32(out.z); }
  bool Rotation(Quaternion& out) { return F32(out.x) && F32(out.y) && F32(out.z) && F32(out.w); }

  // A length-prefixed string into a NUL-terminated field: a length of 0 or less is the empty
  // string; bytes beyond the field's capacity - 1 are passed over.
  bool String(char* field, size_t capacity) {
    int32_t length = 0;
    if (!I32(length)) return false;
    if (length <= 0) {
      field[0] = '\0';
      return true;
    }
    return ok_ && Check(reader_.ReadFixedString(field, capacity, length));
  }
  bool SkipString() {
    int32_t length = 0;
    if (!I32(length)) return false;
    return length <= 0 || Skip(static_cast<size_t>(length));
  }

 private:
  bool Check(bool read) {
    ok_ = ok_ && read;
    return ok_;
  }

  std::span<const uint8_t> bytes_;
  BinaryReader reader_;
  bool ok_ = true;
};

}  // namespace kq
