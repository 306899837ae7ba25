// MX model file writer.
#include "support/mx_writer.h"

#include <cstring>

namespace kq::testing {
namespace {

// Writes an MX model as little-endian bytes: a header with the sizes of three blocks, then the
// blocks in the same order. WriteMx first works out the real sizes from the model, and an override
// replaces a size in the header alone, leaving the data that follows unchanged. MakeMxQuad
// supplies a ready unit quad for it.
void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void F32(std::vector<uint8_t>& out, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(out, bits);
}

void I16(std::vector<uint8_t>& out, int16_t v) {
  auto bits = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

}  // namespace

MxQuadData MakeMxQuad(int16_t texture, int16_t group) {
  MxQuadData quad;
  quad.vertices = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  quad.normals = {{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
  quad.texels = {{{0, 0}, {64, 0}, {64, 64}, {0, 64}}};
  quad.texture = texture;
  quad.group = group;
  return quad;
}

std::vector<uint8_t> WriteMx(const MxModel& model) {
  auto blockA = static_cast<uint32_t>(60 * model.blockARecords);
  // Per quad: four vertices and four normals of 16 bytes, four texels of 8, a 4-byte colour and
  // two 2-byte numbers, 64 + 64 + 32 + 4 + 4 = 168. A change to the fields written below must
  // change this too.
  auto blockB = static_cast<uint32_t>(168 * model.quads.size());
  auto blockC = static_cast<uint32_t>(16 * model.names.size());
  std::vector<uint8_t> out;
  U32(out, 0);
  U32(out, 0);
  U32(out, model.sizeA.value_or(blockA));
  U32(out, 0);
  U32(out, model.sizeB.value_or(blockB));
  U32(out, 0);
  U32(out, model.sizeC.value_or(blockC));
  U32(out, 0);
  out.insert(out.end(), blockA, 0);
  for (const MxQuadData& q : model.quads) {
    for (const auto& v : q.vertices) {
      for (float c : v) F32(out, c);
      // A zero fourth word brings each vertex to 16 bytes.
      U32(out, 0);
    }
    for (const auto& n : q.normals) {
      for (float c : n) F32(out, c);
      U32(out, 0);
    }
    for (const auto& t : q.texels) {
      F32(out, t[0]);
      F32(out, t[1]);
    }
    U32(out, q.colour);
    I16(out, q.texture);
    I16(out, q.group);
  }
  for (const std::string& name : model.names) {
    uint8_t field[16] = {};
    // A name of 16 bytes or more fills the field and leaves no terminating NUL.
    std::memcpy(field, name.data(), name.size() < 16 ? name.size() : 16);
    out.insert(out.end(), field, field + 16);
  }
  return out;
}

}  // namespace kq::testing
