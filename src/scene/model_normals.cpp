// Face and vertex normals after loading.
#include "scene/model_normals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kq {
namespace {

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero-area face keeps the zero vector rather than dividing by zero.
Vec3 Normalize(const Vec3& v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f)) return {};
  return {v.x / length, v.y / length, v.z / length};
}

bool TakesPart(const Face& face) { return face.used == 1 && face.cornerCount >= 3; }

// Corners naming a vertex outside the arrays (a damaged file) contribute nothing.
bool CornersInRange(const Face& face, size_t vertexLimit) {
  int corners = std::min<int>(face.cornerCount, MAX_FACE_CORNERS);
  for (int c = 0; c < corners; ++c) {
    if (face.corners[c].vertex >= vertexLimit) return false;
  }
  return true;
}

}  // namespace

// Each face's normal is added to its corners' vertices as soon as it is made: the sums take the faces
// in the same order as a pass of their own would.
void ComputeNormals(ModelRecord& record) {
  size_t faceLimit = std::min(static_cast<size_t>(std::max(record.faceCount, 0)), record.faces.size());
  size_t vertexLimit = std::min(record.positions.size(), record.vertexNormals.size());
  size_t vertexCount = std::min<size_t>(record.vertexCount, record.vertexNormals.size());
  std::vector<int32_t> counters(vertexCount, 0);
  for (size_t v = 0; v < vertexCount; ++v) record.vertexNormals[v] = {};
  const Vec3* positions = record.positions.data();
  Vec3* sums = record.vertexNormals.data();
  for (size_t f = 0; f < faceLimit; ++f) {
    Face& face = record.faces[f];
    if (!TakesPart(face) || !CornersInRange(face, vertexLimit)) continue;
    const Vec3& p0 = positions[face.corners[0].vertex];
    const Vec3& p1 = positions[face.corners[1].vertex];
    const Vec3& p2 = positions[face.corners[2].vertex];
    const Vec3 normal = Normalize(Cross(Subtract(p1, p0), Subtract(p2, p1)));
    face.normal = normal;
    int corners = std::min<int>(face.cornerCount, MAX_FACE_CORNERS);
    for (int c = 0; c < corners; ++c) {
      uint16_t v = face.corners[c].vertex;
      if (v >= vertexCount) continue;
      Vec3& sum = sums[v];
      sum.x += normal.x;
      sum.y += normal.y;
      sum.z += normal.z;
      counters[v] += 1;
    }
  }
  for (size_t v = 0; v < vertexCount; ++v) {
    if (counters[v] < 2) continue;
    float divisor = static_cast<float>(counters[v]);
    Vec3& sum = sums[v];
    sum = {sum.x / divisor, sum.y / divisor, sum.z / divisor};
  }
}

}  // namespace kq
