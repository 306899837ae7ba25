// MX layout reading and face building.
#include "importers/mx_file.h"

#include <algorithm>
#include <cstring>

#include "base/binary_reader.h"

namespace kq {
namespace {

// Reading and conversion are separate passes, because texture coordinates can only be scaled once
// the texture sizes are known. ReadMxFile steps over the first block by its size and decodes the
// second and third into an MxFile. FillMxFaces later turns that data into record faces, with four
// position, normal, colour and uv entries per quadrilateral, so no two faces share an entry.
constexpr size_t MX_BLOCK_A_OFFSET = MX_HEADER_SIZE;

Vec3 ReadPoint(BinaryReader& reader) {
  Vec3 p;
  reader.ReadF32(p.x);
  reader.ReadF32(p.y);
  reader.ReadF32(p.z);
  reader.Skip(4);
  return p;
}

// The reads follow the file's field order and add up to MX_QUAD_SIZE: eight points of 16 bytes,
// four texel pairs of 8, then 4 + 2 + 2, which is 168.
MxQuad ReadQuad(std::span<const uint8_t> record) {
  BinaryReader reader(record);
  MxQuad quad;
  for (Vec3& v : quad.vertices) v = ReadPoint(reader);
  for (Vec3& n : quad.normals) n = ReadPoint(reader);
  for (TexCoord& uv : quad.texels) {
    reader.ReadF32(uv.u);
    reader.ReadF32(uv.v);
  }
  reader.ReadU32(quad.colour);
  reader.ReadI16(quad.texture);
  reader.ReadI16(quad.group);
  return quad;
}

// The bytes of a block that starts at `offset` and claims `size` bytes, cut to the file.
std::span<const uint8_t> Block(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size) {
  // This test also keeps the subtraction below from wrapping.
  if (offset >= bytes.size()) return {};
  uint64_t available = std::min<uint64_t>(size, bytes.size() - offset);
  return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(available));
}

// Negating two axes is a half turn about x, not a mirror, so it leaves the winding alone; the 3 -
// k order in FillMxFaces reverses it.
Vec3 Turned(const Vec3& v) { return {v.x, -v.y, -v.z}; }

float TexelsToUv(float texels, float size) { return size > 0.0f ? texels / size : 0.0f; }

}  // namespace

bool ReadMxFile(std::span<const uint8_t> bytes, MxFile& file) {
  BinaryReader header(bytes);
  uint32_t sizeA = 0;
  uint32_t sizeB = 0;
  uint32_t sizeC = 0;
  // The sizes sit at bytes 8, 16 and 24.
  if (!header.Skip(8) || !header.ReadU32(sizeA) || !header.Skip(4) || !header.ReadU32(sizeB) ||
      !header.Skip(4) || !header.ReadU32(sizeC) || !header.Skip(4)) {
    return false;
  }
  // Summed in 64 bits, since two sizes near the 32-bit limit would otherwise wrap to a small
  // offset.
  uint64_t offsetB = MX_BLOCK_A_OFFSET + static_cast<uint64_t>(sizeA);
  uint64_t offsetC = offsetB + sizeB;
  std::span<const uint8_t> quads = Block(bytes, offsetB, sizeB);
  std::span<const uint8_t> names = Block(bytes, offsetC, sizeC);

  size_t quadCount = std::min<size_t>(quads.size() / MX_QUAD_SIZE, MAX_FACES);
  file.quads.resize(quadCount);
  for (size_t q = 0; q < quadCount; ++q)
    file.quads[q] = ReadQuad(quads.subspan(q * MX_QUAD_SIZE, MX_QUAD_SIZE));

  size_t nameCount = std::min<size_t>(names.size() / MX_NAME_SIZE, MAX_GROUPS);
  file.names.resize(nameCount);
  for (size_t i = 0; i < nameCount; ++i) {
    const auto* text = reinterpret_cast<const char*>(names.data() + i * MX_NAME_SIZE);
    // A name that fills all 16 bytes has no terminator.
    file.names[i].assign(text, strnlen(text, MX_NAME_SIZE));
  }
  return true;
}

void FillMxFaces(ModelRecord& record, const MxFile& file, std::span<const MxTextureSize> sizes) {
  auto materialCount = static_cast<int>(std::min(file.names.size(), sizes.size()));
  int groupCount = static_cast<int>(file.names.size());
  auto quadCount = static_cast<int>(std::min<size_t>(file.quads.size(), MAX_FACES));
  for (int q = 0; q < quadCount; ++q) {
    const MxQuad& quad = file.quads[q];
    Face& face = record.faces[q];
    face.used = 1;
    face.cornerCount = 4;
    int t = quad.texture;
    bool textured = t >= 0 && t < materialCount && t + 1 < MAX_TEXTURES;
    MxTextureSize size = textured ? sizes[t] : MxTextureSize{};
    if (quad.group >= 0 && quad.group < MAX_GROUPS) {
      face.group = quad.group;
      // The last quadrilateral of a group decides its texture, and an untextured one resets it to
      // 0.
      record.groups[quad.group].textureIndex = textured ? t + 1 : 0;
      groupCount = std::max(groupCount, quad.group + 1);
    } else {
      face.group = 0;
    }
    Color4 colour = {static_cast<float>((quad.colour >> 16) & 0xFF),
                     static_cast<float>((quad.colour >> 8) & 0xFF), static_cast<float>(quad.colour & 0xFF),
                     255.0f};
    for (int k = 0; k < 4; ++k) {
      // Quadrilateral 2 with k = 1 fills entry 9 from vertex 2, normal 2 and texel 1.
      auto entry = static_cast<uint16_t>(4 * q + k);
      record.positions[entry] = Turned(quad.vertices[3 - k]);
      record.normals[entry] = Turned(quad.normals[3 - k]);
      record.colors[entry] = colour;
      record.uvs[entry] = {TexelsToUv(quad.texels[k].u, size.width),
                           TexelsToUv(quad.texels[k].v, size.height)};
      face.corners[k] = {entry, entry, entry, entry};
    }
  }
  auto entries = static_cast<uint16_t>(4 * quadCount);
  record.vertexCount = record.normalCount = record.colorCount = record.uvCount = entries;
  record.faceCount = quadCount;
  record.groupCount = std::min(groupCount, MAX_GROUPS);
}

}  // namespace kq
