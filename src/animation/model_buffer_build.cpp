// Building the per-mode structures of a model slot. Vertices are merged only where position and uv
// compare equal as floats, searched in creation order, so the first corner's attributes win.
#include "animation/model_buffer_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "animation/mesh_corners.h"
#include "animation/model_buffer_images.h"
#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {
namespace {

// Exact float equality of position and uv as a hash key: -0 is folded into +0 (they compare equal)
// and a key holding NaN is never stored or found (NaN equals nothing).
struct VertexKey {
  uint32_t bits[5];
  bool operator==(const VertexKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

struct VertexKeyHash {
  size_t operator()(const VertexKey& key) const {
    size_t h = 1469598103934665603ull;
    for (uint32_t b : key.bits) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

bool MakeVertexKey(const Vec3& p, const TexCoord& uv, VertexKey& key) {
  const float values[5] = {p.x, p.y, p.z, uv.u, uv.v};
  for (int i = 0; i < 5; ++i) {
    if (std::isnan(values[i])) return false;
    key.bits[i] = values[i] == 0.0f ? 0u : std::bit_cast<uint32_t>(values[i]);
  }
  return true;
}

using VertexIndex = std::unordered_map<VertexKey, int32_t, VertexKeyHash>;

// Index of the first vertex with this position and uv, or -1 (the key is then remembered for
// `next`, the index the caller appends at).
int32_t FindOrReserve(VertexIndex& index, const Vec3& p, const TexCoord& uv, int32_t next) {
  VertexKey key;
  if (!MakeVertexKey(p, uv, key)) return -1;
  auto [it, inserted] = index.emplace(key, next);
  return inserted ? -1 : it->second;
}

int GroupsInUse(const ModelRecord& record) { return BufferGroupsInUse(record); }

// Taking-part faces of each group, in face order.
void CollectGroupFaces(const ModelRecord& record, std::vector<int32_t> (&groupFaces)[MAX_GROUPS]) {
  const size_t vertexLimit = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  const int groups = GroupsInUse(record);
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = record.faces[f];
    if (face.group < 0 || face.group >= groups || !TakesPart(face, vertexLimit)) continue;
    groupFaces[face.group].push_back(static_cast<int32_t>(f));
  }
}

// drawMode 1: the taking-part faces of each group; each group's buffer holds a vertex per
// fan-triangle corner.
void BuildGroupFaces(const ModelRecord& record, ModelBuffers& buffers) {
  CollectGroupFaces(record, buffers.groupFaces);
}

// drawMode 2: every corner merged into one mesh over all groups, drawn from one vertex buffer and an
// index buffer per group.
void BuildSharedMesh(const ModelRecord& record, ModelBuffers& buffers) {
  std::vector<int32_t> groupFaces[MAX_GROUPS];
  CollectGroupFaces(record, groupFaces);
  auto mesh = std::make_unique<SharedVertexMesh>();
  const size_t capacity = 4 * static_cast<size_t>(DeformFaceLimit(record));
  mesh->positions.reserve(capacity);
  mesh->normals.reserve(capacity);
  mesh->colors.reserve(capacity);
  mesh->uvs.reserve(2 * capacity);
  mesh->skins.reserve(capacity);
  VertexIndex index;
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    for (int32_t f : groupFaces[g]) {
      const Face& face = record.faces[f];
      const int corners = CornersOf(face);
      // 16-bit indices: a face that would need a vertex beyond their range is left out.
      if (mesh->vertexCount + corners > MAX_INDEXED_VERTICES) continue;
      MeshFace meshFace;
      meshFace.cornerCount = static_cast<uint8_t>(corners);
      for (int c = 0; c < corners; ++c) {
        const FaceCorner& corner = face.corners[c];
        const Vec3& position = record.positions[corner.vertex];
        const TexCoord uv = CornerUv(record, corner);
        int32_t found = FindOrReserve(index, position, uv, mesh->vertexCount);
        if (found < 0) {
          found = mesh->vertexCount++;
          const VertexSkin& skin = record.skin[corner.vertex];
          mesh->positions.push_back(position);
          mesh->normals.push_back(CornerNormal(record, corner));
          mesh->colors.push_back(CornerColor(record, face, corner));
          mesh->uvs.push_back(uv.u);
          mesh->uvs.push_back(uv.v);
          mesh->skins.push_back({skin.bone1, skin.bone2, skin.weight});
        }
        meshFace.vertices[c] = found;
      }
      mesh->groupFaces[g].push_back(meshFace);
    }
  }
  mesh->deformedPositions.assign(static_cast<size_t>(mesh->vertexCount), Vec3{});
  buffers.sharedMesh = std::move(mesh);
}

// Sends a face to the CPU path: drawn from the deformed arrays, its vertices skinned on the CPU.
void MarkCpuFace(const Face& face, size_t f, BonePairBatches& batches) {
  batches.mixedFaceFlags[f] = 1;
  const int corners = CornersOf(face);
  for (int c = 0; c < corners; ++c) batches.cpuVertexFlags[face.corners[c].vertex] = 1;
}

// drawMode 3: faces whose corners share one bone pair go into that pair's batch of their group
// (at most 32 per group); faces whose corners disagree are deformed and drawn on the CPU, and so is
// the ring of faces around them for their normals.
void BuildBonePairBatches(ModelRecord& record, ModelBuffers& buffers) {
  std::vector<int32_t> groupFaces[MAX_GROUPS];
  CollectGroupFaces(record, groupFaces);
  const size_t vertexLimit = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  auto batches = std::make_unique<BonePairBatches>();
  batches->cpuVertexFlags.assign(vertexLimit, 0);
  batches->mixedFaceFlags.assign(faces, 0);
  batches->cpuFaceFlags.assign(faces, 0);

  // Bone indices beyond the bone count move with the root, as on the CPU path; correcting them
  // first keeps every batch's pair inside the bone table.
  const int limit = std::clamp(record.boneCount, 0, MAX_BONES);
  for (size_t v = 0; v < vertexLimit; ++v) {
    VertexSkin& skin = record.skin[v];
    if (skin.bone1 >= limit) skin.bone1 = 0;
    if (skin.bone2 >= limit) skin.bone2 = 0;
  }

  const int groups = GroupsInUse(record);
  std::vector<int32_t> batchFaces[MAX_BONE_PAIR_BATCHES];
  for (int g = 0; g < groups; ++g) {
    std::vector<BonePairBatch>& list = batches->batches[g];
    for (std::vector<int32_t>& faceList : batchFaces) faceList.clear();
    for (int32_t f : groupFaces[g]) {
      const Face& face = record.faces[f];
      const VertexSkin& first = record.skin[face.corners[0].vertex];
      bool mixed = false;
      const int corners = CornersOf(face);
      for (int c = 1; c < corners; ++c) {
        const VertexSkin& skin = record.skin[face.corners[c].vertex];
        if (skin.bone1 != first.bone1 || skin.bone2 != first.bone2) mixed = true;
      }
      size_t b = 0;
      while (b < list.size() && (list[b].bone1 != first.bone1 || list[b].bone2 != first.bone2)) ++b;
      // A face needing a 33rd batch has no batch to go to: it is drawn from the CPU arrays instead.
      if (mixed || (b == list.size() && list.size() >= MAX_BONE_PAIR_BATCHES)) {
        MarkCpuFace(face, static_cast<size_t>(f), *batches);
        continue;
      }
      if (b == list.size()) {
        BonePairBatch batch;
        batch.bone1 = first.bone1;
        batch.bone2 = first.bone2;
        list.push_back(std::move(batch));
      }
      batchFaces[b].push_back(f);
    }
    batches->batchCounts[g] = static_cast<int32_t>(list.size());

    for (size_t b = 0; b < list.size(); ++b) {
      BonePairBatch& batch = list[b];
      VertexIndex index;
      for (int32_t f : batchFaces[b]) {
        const Face& face = record.faces[f];
        const int corners = CornersOf(face);
        // 16-bit indices: a face that would need a vertex beyond their range goes to the CPU path.
        if (batch.vertexCount + corners > MAX_INDEXED_VERTICES) {
          MarkCpuFace(face, static_cast<size_t>(f), *batches);
          continue;
        }
        MeshFace meshFace;
        meshFace.cornerCount = static_cast<uint8_t>(corners);
        for (int c = 0; c < corners; ++c) {
          const FaceCorner& corner = face.corners[c];
          const Vec3& position = record.positions[corner.vertex];
          const TexCoord uv = CornerUv(record, corner);
          int32_t found = FindOrReserve(index, position, uv, batch.vertexCount);
          if (found < 0) {
            found = batch.vertexCount++;
            batch.positions.push_back(position);
            batch.weights.push_back(record.skin[corner.vertex].weight);
            batch.normals.push_back(CornerNormal(record, corner));
            batch.colors.push_back(CornerColor(record, face, corner));
            batch.uvs.push_back(uv.u);
            batch.uvs.push_back(uv.v);
          }
          meshFace.vertices[c] = found;
        }
        batch.faces.push_back(meshFace);
      }
    }
  }

  // One ring wider: faces touching a CPU vertex get their normals recomputed, and all their
  // vertices join the CPU set so that those normals are averaged from deformed positions.
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = record.faces[f];
    if (!TakesPart(face, vertexLimit)) continue;
    const int corners = CornersOf(face);
    for (int c = 0; c < corners; ++c) {
      if (batches->cpuVertexFlags[face.corners[c].vertex] != 0) batches->cpuFaceFlags[f] = 1;
    }
  }
  for (size_t f = 0; f < faces; ++f) {
    if (batches->cpuFaceFlags[f] == 0) continue;
    const Face& face = record.faces[f];
    const int corners = CornersOf(face);
    for (int c = 0; c < corners; ++c) batches->cpuVertexFlags[face.corners[c].vertex] = 1;
  }
  for (size_t v = 0; v < vertexLimit; ++v) {
    if (batches->cpuVertexFlags[v] != 0) batches->cpuVertices.push_back(static_cast<int32_t>(v));
  }
  for (size_t f = 0; f < faces; ++f) {
    if (batches->cpuFaceFlags[f] != 0) batches->cpuFaces.push_back(static_cast<int32_t>(f));
  }
  buffers.bonePairBatches = std::move(batches);
}

}  // namespace

void EnsureDeformArrays(ModelRecord& record) {
  const size_t vertices = std::min(static_cast<size_t>(record.vertexCount),
                                   std::min(record.positions.size(), record.skin.size()));
  if (record.deformedPositions.size() < vertices) record.deformedPositions.resize(vertices);
  if (record.vertexNormals.size() < vertices) record.vertexNormals.resize(vertices);
}

void ReleaseModelBuffers(ModelBuffers& buffers) {
  for (int g = 0; g < MAX_BUFFER_GROUPS; ++g) buffers.groupFaces[g] = {};
  buffers.sharedMesh.reset();
  buffers.bonePairBatches.reset();
}

bool ModelBuffersNeedRebuild(const ModelRecord& record) {
  return record.vertexCount >= 1 && record.drawModeChanged == 1;
}

void RebuildModelBuffers(ModelRecord& record, ModelBuffers& buffers) {
  record.drawModeChanged = 0;
  // Everything of the previous mode goes: the group faces, the mesh, the batches.
  ReleaseModelBuffers(buffers);
  EnsureDeformArrays(record);
  switch (record.drawMode) {
    case 1:
      BuildGroupFaces(record, buffers);
      break;
    case 2:
      BuildSharedMesh(record, buffers);
      break;
    case 3:
      BuildBonePairBatches(record, buffers);
      break;
    default:
      break;  // drawMode 0 draws from the record's own arrays
  }
}

}  // namespace kq
