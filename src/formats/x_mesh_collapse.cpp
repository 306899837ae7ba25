// Collapse of X meshes into one: the first vertices of a mesh are its positions in file order;
// a position met with a second, different normal gets a copy appended after them.
#include "formats/x_mesh_collapse.h"

#include "base/matrix_math.h"

namespace kq {
namespace {

constexpr uint32_t NO_VERTEX = 0xFFFFFFFFu;

bool SameNormal(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void XMeshData::Clear() {
  positions.clear();
  faces.Clear();
  hasNormals = false;
  normals.clear();
  normalFaces.Clear();
  uvs.clear();
  materials.clear();
}

bool AppendXMesh(const XMeshData& data, XMesh& mesh, XCollapseScratch& scratch) {
  size_t base = mesh.vertices.size();
  size_t positionCount = data.positions.size();
  if (base + positionCount > X_MAX_VERTICES) return false;
  mesh.vertices.resize(base + positionCount);
  for (size_t p = 0; p < positionCount; ++p) {
    XVertex& vertex = mesh.vertices[base + p];
    vertex.position = data.positions[p];
    vertex.normal = {};
    vertex.uv = p < data.uvs.size() ? data.uvs[p] : TexCoord{};
  }
  size_t triangles = 0;
  for (size_t f = 0; f < data.faces.Count(); ++f) {
    uint32_t count = data.faces.starts[f + 1] - data.faces.starts[f];
    if (count >= 3) triangles += count - 2;
  }
  mesh.indices.reserve(mesh.indices.size() + 3 * triangles);
  scratch.normalOf.assign(positionCount, NO_VERTEX);
  scratch.nextDuplicate.assign(positionCount, NO_VERTEX);

  // The vertex for position p with normal n: the position's own if it has no normal yet or the same
  // one, else a copy with that normal, made the first time it is needed. Normal indices are
  // compared first: the same index is the same normal.
  auto vertexFor = [&](uint32_t p, uint32_t n) -> uint32_t {
    uint32_t local = p;
    if (n == NO_VERTEX || scratch.normalOf[p] == n) return static_cast<uint32_t>(base) + local;
    const Vec3& normal = data.normals[n];
    if (scratch.normalOf[p] == NO_VERTEX) {
      scratch.normalOf[p] = n;
      mesh.vertices[base + p].normal = normal;
      return static_cast<uint32_t>(base) + local;
    }
    for (;;) {
      if (scratch.normalOf[local] == n || SameNormal(mesh.vertices[base + local].normal, normal)) {
        return static_cast<uint32_t>(base) + local;
      }
      if (scratch.nextDuplicate[local] == NO_VERTEX) break;
      local = scratch.nextDuplicate[local];
    }
    if (mesh.vertices.size() >= X_MAX_VERTICES) return NO_VERTEX;
    uint32_t copy = static_cast<uint32_t>(mesh.vertices.size() - base);
    XVertex duplicate = mesh.vertices[base + p];
    duplicate.normal = normal;
    mesh.vertices.push_back(duplicate);
    scratch.normalOf.push_back(n);
    scratch.nextDuplicate.push_back(NO_VERTEX);
    scratch.nextDuplicate[local] = copy;
    return static_cast<uint32_t>(base) + copy;
  };

  size_t normalFaceCount = data.hasNormals ? data.normalFaces.Count() : 0;
  for (size_t f = 0; f < data.faces.Count(); ++f) {
    uint32_t first = data.faces.starts[f];
    uint32_t count = data.faces.starts[f + 1] - first;
    if (count < 3) continue;  // a point or a line has no triangle
    uint32_t normalFirst = 0;
    uint32_t normalCount = 0;
    if (f < normalFaceCount) {
      normalFirst = data.normalFaces.starts[f];
      normalCount = data.normalFaces.starts[f + 1] - normalFirst;
    }
    scratch.corners.resize(count);
    for (uint32_t c = 0; c < count; ++c) {
      uint32_t normal = NO_VERTEX;
      if (c < normalCount) {
        uint32_t n = data.normalFaces.indices[normalFirst + c];
        if (n < data.normals.size()) normal = n;
      }
      uint32_t vertex = vertexFor(data.faces.indices[first + c], normal);
      if (vertex == NO_VERTEX) return false;
      scratch.corners[c] = vertex;
    }
    for (uint32_t c = 1; c + 1 < count; ++c) {
      mesh.indices.push_back(static_cast<uint16_t>(scratch.corners[0]));
      mesh.indices.push_back(static_cast<uint16_t>(scratch.corners[c]));
      mesh.indices.push_back(static_cast<uint16_t>(scratch.corners[c + 1]));
    }
  }

  for (const XMaterial& material : data.materials) {
    if (mesh.materials.size() >= X_MAX_MATERIALS) break;
    mesh.materials.push_back(material);
  }
  return true;
}

void TransformXVertices(std::span<XVertex> vertices, const Matrix4& m) {
  for (XVertex& vertex : vertices) {
    vertex.position = TransformPoint(vertex.position, m);
    const Vec3 n = vertex.normal;
    vertex.normal = {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
                     n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
                     n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
  }
}

}  // namespace kq
