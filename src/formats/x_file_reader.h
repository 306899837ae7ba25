// Reader of DirectX X model files (text, binary and MSZIP-compressed; format 0302 and 0303; 32- and
// 64-bit floats) into one static mesh, collapsed the way the platform's mesh loader did it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/math_types.h"
#include "formats/model_record.h"

namespace kq {

// The mesh has 16-bit indices, so it holds at most this many vertices.
constexpr size_t X_MAX_VERTICES = 65535;
// Materials kept, in file order; later ones are dropped.
constexpr size_t X_MAX_MATERIALS = 1024;
// Largest body a compressed file may inflate to.
constexpr size_t X_MAX_INFLATED = size_t{64} << 20;

// 32 bytes, the vertex layout the converter reads: position, normal, one texture coordinate.
struct XVertex {
  Vec3 position;
  Vec3 normal;
  TexCoord uv;
};

// Colours on the file's 0..1 scale.
struct XMaterial {
  float diffuse[4] = {};
  float power = 0.0f;
  float specular[3] = {};
  float emissive[3] = {};
  std::string textureFileName;  // empty: untextured; cp932 bytes, at most 255 of them
};

// Every Mesh of the file in one: frame matrices applied, polygons fanned into triangles, one
// vertex per position, duplicated where faces give that position different normals.
struct XMesh {
  std::vector<XVertex> vertices;
  std::vector<uint16_t> indices;  // three per triangle
  std::vector<XMaterial> materials;
};

enum class XReadResult : uint8_t {
  Ok,
  NotXFile,           // no "xof " header
  UnsupportedFormat,  // another version, format or float size
  Damaged,            // truncated, unbalanced, too deep, counts beyond the bytes, bad indices
  TooLarge,           // more vertices than 16-bit indices reach, or a body too large to inflate
  NoMesh,             // no triangle anywhere
};

// Reads a whole X file. Anything but Ok leaves `mesh` empty.
XReadResult ReadXFile(std::span<const uint8_t> bytes, XMesh& mesh);

}  // namespace kq
