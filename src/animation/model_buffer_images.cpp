// Writing the vertex and index images of draw modes 1 to 3 from the per-mode structures.
#include "animation/model_buffer_images.h"

#include <algorithm>

#include "animation/mesh_corners.h"

namespace kq {
namespace {

// Shared by the group and shared-mesh writers, so both lay out a vertex the same way.
DeviceVertex MakeDeviceVertex(const Vec3& position, const Vec3& normal, const MeshColor& color,
                              const TexCoord& uv) {
  DeviceVertex vertex;
  vertex.position = position;
  vertex.normal = normal;
  vertex.diffuse = PackDiffuse(color);
  vertex.u = uv.u;
  vertex.v = uv.v;
  return vertex;
}

// A deformed frame rewrites only the position and the normal of each device vertex.
constexpr size_t POSITION_OFFSET = offsetof(DeviceVertex, position);
constexpr size_t NORMAL_OFFSET = offsetof(DeviceVertex, normal);

// Guards the groupFaces index: a group outside the range counts zero vertices and writes nothing.
bool GroupInRange(int group) { return group >= 0 && group < MAX_BUFFER_GROUPS; }

}  // namespace

int BufferGroupsInUse(const ModelRecord& record) { return std::clamp(record.groupCount, 0, MAX_GROUPS); }

// Walks the same faces with the same FanIndexCount as the two group writers, so the result is
// exactly the number of DeviceVertex elements they produce.
int32_t GroupVertexCount(const ModelRecord& record, const ModelBuffers& buffers, int group) {
  if (!GroupInRange(group)) return 0;
  int32_t n = 0;
  for (int32_t f : buffers.groupFaces[group]) n += FanIndexCount(record.faces[f]);
  return n;
}

void WriteGroupVertices(const ModelRecord& record, const ModelBuffers& buffers, int group, BufferBytes out) {
  if (!GroupInRange(group)) return;
  size_t next = 0;
  for (int32_t f : buffers.groupFaces[group]) {
    const Face& face = record.faces[f];
    const int indices = FanIndexCount(face);
    for (int i = 0; i < indices; ++i) {
      // The list is unindexed: a position shared by several faces is written again for each corner
      // that uses it, which lets normal, colour and uv differ per corner.
      const FaceCorner& corner = face.corners[FanCorner(i)];
      WriteElement(out, next++,
                   MakeDeviceVertex(record.positions[corner.vertex], CornerNormal(record, corner),
                                    CornerColor(record, face, corner), CornerUv(record, corner)));
    }
  }
}

// Visits faces and corners in the order of WriteGroupVertices, so element `next` is the same
// corner in both. Diffuse and uv keep whatever the buffer already holds, so a full write has to
// come first, and a changed face list needs a new one.
void WriteDeformedGroupVertices(const ModelRecord& record, const ModelBuffers& buffers, int group,
                                BufferBytes out) {
  if (!GroupInRange(group)) return;
  size_t next = 0;
  for (int32_t f : buffers.groupFaces[group]) {
    const Face& face = record.faces[f];
    const int indices = FanIndexCount(face);
    for (int i = 0; i < indices; ++i, ++next) {
      const uint16_t v = face.corners[FanCorner(i)].vertex;
      // Copied straight from the arrays: a temporary would cost a stalled load per vertex.
      WriteBytes(out, next * sizeof(DeviceVertex) + POSITION_OFFSET, &record.deformedPositions[v], sizeof(Vec3));
      WriteBytes(out, next * sizeof(DeviceVertex) + NORMAL_OFFSET, &record.vertexNormals[v], sizeof(Vec3));
    }
  }
}

size_t MeshFaceIndexCount(const std::vector<MeshFace>& faces) {
  size_t n = 0;
  // A fan of n corners has n - 2 triangles: five corners give 9 indices, two give none.
  for (const MeshFace& face : faces) n += 3 * static_cast<size_t>(face.cornerCount - 2);
  return n;
}

void WriteMeshFaceIndices(const std::vector<MeshFace>& faces, BufferBytes out) {
  size_t next = 0;
  for (const MeshFace& face : faces) {
    for (int i = 0; i < 3 * (face.cornerCount - 2); ++i) {
      // Narrowed to 16 bits, so vertex numbers have to stay below 65536; 65536 itself would become
      // 0.
      WriteElement(out, next++, static_cast<uint16_t>(face.vertices[FanCorner(i)]));
    }
  }
}

void WriteSharedMeshVertices(const SharedVertexMesh& mesh, BufferBytes out) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    // The uvs are a flat float array with two entries per vertex: vertex 3 reads uvs[6] and
    // uvs[7].
    WriteElement(out, static_cast<size_t>(i),
                 MakeDeviceVertex(mesh.positions[i], mesh.normals[i], mesh.colors[i],
                                  {mesh.uvs[2 * i], mesh.uvs[2 * i + 1]}));
  }
}

size_t SharedMeshDeformedCount(const SharedVertexMesh& mesh) {
  // A negative vertexCount is raised to 0 before the cast, which would otherwise turn it into a
  // huge size. With 100 vertices and positions but 80 skins the result is 80.
  return std::min<size_t>(static_cast<size_t>(std::max(mesh.vertexCount, 0)),
                          std::min(mesh.positions.size(), mesh.skins.size()));
}

void WriteDeformedSharedMeshPositions(const SharedVertexMesh& mesh, BufferBytes out) {
  // Vertices past the end of deformedPositions keep the position already in the buffer.
  const size_t vertices = std::min(SharedMeshDeformedCount(mesh), mesh.deformedPositions.size());
  for (size_t i = 0; i < vertices; ++i) {
    WriteBytes(out, i * sizeof(DeviceVertex) + POSITION_OFFSET, &mesh.deformedPositions[i], sizeof(Vec3));
  }
}

// The stride here is sizeof(BatchVertex), not that of DeviceVertex, because each vertex also
// carries a blend weight.
void WriteBatchVertices(const BonePairBatch& batch, BufferBytes out) {
  for (int32_t i = 0; i < batch.vertexCount; ++i) {
    BatchVertex vertex;
    vertex.position = batch.positions[i];
    vertex.weight = batch.weights[i];
    vertex.normal = batch.normals[i];
    vertex.diffuse = PackDiffuse(batch.colors[i]);
    vertex.u = batch.uvs[2 * i];
    vertex.v = batch.uvs[2 * i + 1];
    WriteElement(out, static_cast<size_t>(i), vertex);
  }
}

}  // namespace kq
