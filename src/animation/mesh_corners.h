// What the deformation paths read per face and corner: which faces take part, the corner
// attributes (out-of-range indices read as zero) and the packed diffuse colour.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {

// The 1/255 factor as the float the colours are scaled with.
inline constexpr float COLOR_SCALE = 0.003921569f;

// Vertices that every per-vertex array of the record has.
inline size_t DeformVertexLimit(const ModelRecord& record) {
  return std::min({static_cast<size_t>(record.vertexCount), record.positions.size(), record.skin.size(),
                   record.deformedPositions.size(), record.vertexNormals.size()});
}

inline size_t DeformFaceLimit(const ModelRecord& record) {
  return std::min(static_cast<size_t>(std::max(record.faceCount, 0)), record.faces.size());
}

inline int CornersOf(const Face& face) { return std::min<int>(face.cornerCount, MAX_FACE_CORNERS); }

// A face takes part in deformation, normals and buffers when it is live, has three or more
// corners and names only vertices that exist.
inline bool TakesPart(const Face& face, size_t vertexLimit) {
  if (face.used != 1 || face.cornerCount < 3) return false;
  const int corners = CornersOf(face);
  for (int c = 0; c < corners; ++c) {
    if (face.corners[c].vertex >= vertexLimit) return false;
  }
  return true;
}

// Fan triangles of a face: (0, k + 1, k + 2).
inline int FanIndexCount(const Face& face) { return 3 * (CornersOf(face) - 2); }
inline int FanCorner(int index) {
  const int triangle = index / 3;
  const int corner = index % 3;
  return corner == 0 ? 0 : triangle + corner;
}

inline Vec3 CornerNormal(const ModelRecord& record, const FaceCorner& corner) {
  if (corner.normal >= record.normalCount || corner.normal >= record.normals.size()) return {};
  return record.normals[corner.normal];
}

inline TexCoord CornerUv(const ModelRecord& record, const FaceCorner& corner) {
  if (corner.uv >= record.uvCount || corner.uv >= record.uvs.size()) return {};
  return record.uvs[corner.uv];
}

// Model colour x (1/255) x the source colour: the corner's vertex colour or the face's group colour.
inline MeshColor CornerColor(const ModelRecord& record, const Face& face, const FaceCorner& corner) {
  float source[4] = {};
  if (record.useVertexColors == 1) {
    if (corner.color < record.colorCount && corner.color < record.colors.size()) {
      const Color4& c = record.colors[corner.color];
      source[0] = c.r;
      source[1] = c.g;
      source[2] = c.b;
      source[3] = c.a;
    }
  } else if (face.group >= 0 && face.group < MAX_GROUPS) {
    std::copy(record.groups[face.group].color, record.groups[face.group].color + 4, source);
  }
  return {record.modelColor[0] * COLOR_SCALE * source[0], record.modelColor[1] * COLOR_SCALE * source[1],
          record.modelColor[2] * COLOR_SCALE * source[2], record.modelColor[3] * COLOR_SCALE * source[3]};
}

// Truncation toward zero as the x86 conversion does it: a value outside the int32 range (or NaN)
// gives 0x80000000.
inline int32_t TruncateToInt(float value) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A in bits 24..31 (not masked, so only its low byte survives the shift), R, G, B masked to a byte.
inline uint32_t PackDiffuse(const MeshColor& c) {
  const uint32_t a = static_cast<uint32_t>(TruncateToInt(c.a)) << 24;
  const uint32_t r = (static_cast<uint32_t>(TruncateToInt(c.r)) & 0xFFu) << 16;
  const uint32_t g = (static_cast<uint32_t>(TruncateToInt(c.g)) & 0xFFu) << 8;
  const uint32_t b = static_cast<uint32_t>(TruncateToInt(c.b)) & 0xFFu;
  return a | r | g | b;
}

}  // namespace kq
