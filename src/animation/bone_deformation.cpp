// Two-bone skinning and the normal recompute, and the per-mode deformation of each slot.
#include "animation/bone_deformation.h"

#include <algorithm>
#include <cmath>

#include "animation/matrix_math.h"
#include "animation/mesh_corners.h"
#include "animation/model_buffer_build.h"
#include "animation/motion_playback.h"
#include "app/app_state.h"
#include "scene/bone_binding.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 BoneResult(const Vec3& p, int bone, const SkinningBones& bones) {
  return TransformPoint(Subtract(p, bones.pivots[bone]), bones.poses[bone]);
}

// A zero-area face gets the zero vector instead of a division by zero.
Vec3 FaceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
  const Vec3 a = Subtract(p1, p0);
  const Vec3 b = Subtract(p2, p1);
  const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0f)) return {};
  return {n.x / length, n.y / length, n.z / length};
}

void SkinAllVertices(ModelRecord& record, const SkinningBones& bones, const uint8_t* vertexFilter) {
  const size_t vertices = DeformVertexLimit(record);
  for (size_t v = 0; v < vertices; ++v) {
    if (vertexFilter != nullptr && vertexFilter[v] == 0) continue;
    VertexSkin& skin = record.skin[v];
    record.deformedPositions[v] = SkinVertex(record.positions[v], skin.bone1, skin.bone2, skin.weight, bones);
  }
}

// drawMode 1: the deformed positions and normals go into each group's vertices, fan triangle by
// fan triangle in face order; diffuse and uv stay as built.
void WriteGroupVertices(const ModelRecord& record, SlotResources& resources) {
  const size_t vertexLimit = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  size_t cursor[MAX_GROUPS] = {};
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = record.faces[f];
    if (face.group < 0 || face.group >= MAX_GROUPS || resources.bufferCounts[face.group] <= 0) continue;
    if (!TakesPart(face, vertexLimit)) continue;
    std::vector<DeviceVertex>& buffer = resources.buffers.vertexBuffers[face.group];
    size_t& next = cursor[face.group];
    const int indices = FanIndexCount(face);
    for (int i = 0; i < indices && next < buffer.size(); ++i, ++next) {
      const uint16_t v = face.corners[FanCorner(i)].vertex;
      buffer[next].position = record.deformedPositions[v];
      buffer[next].normal = record.vertexNormals[v];
    }
  }
}

// drawMode 2: the shared mesh's vertices are skinned and only their positions rewritten.
void DeformSharedMesh(SlotResources& resources, const SkinningBones& bones) {
  SharedVertexMesh* mesh = resources.buffers.sharedMesh.get();
  if (mesh == nullptr) return;
  const size_t vertices = std::min<size_t>(static_cast<size_t>(std::max(mesh->vertexCount, 0)),
                                           std::min(mesh->positions.size(), mesh->skins.size()));
  if (mesh->deformedPositions.size() < vertices) mesh->deformedPositions.resize(vertices);
  for (size_t i = 0; i < vertices; ++i) {
    MeshSkin& skin = mesh->skins[i];
    mesh->deformedPositions[i] = SkinVertex(mesh->positions[i], skin.bone1, skin.bone2, skin.weight, bones);
  }
  std::vector<DeviceVertex>& buffer = resources.buffers.vertexBuffers[0];
  const size_t written = std::min(vertices, buffer.size());
  for (size_t i = 0; i < written; ++i) buffer[i].position = mesh->deformedPositions[i];
}

// drawMode 3: only the vertices of the CPU set are skinned; the batches are blended by the device.
void DeformCpuSet(ModelRecord& record, SlotResources& resources, const SkinningBones& bones) {
  BonePairBatches* batches = resources.buffers.bonePairBatches.get();
  if (batches == nullptr) return;
  const size_t vertices = DeformVertexLimit(record);
  if (batches->cpuVertexFlags.size() < vertices) batches->cpuVertexFlags.resize(vertices, 0);
  if (batches->cpuFaceFlags.size() < DeformFaceLimit(record)) {
    batches->cpuFaceFlags.resize(DeformFaceLimit(record), 0);
  }
  SkinAllVertices(record, bones, batches->cpuVertexFlags.data());
  if (record.lightingEnabled != 0) RecomputeVertexNormals(record, resources, batches->cpuFaceFlags.data());
}

}  // namespace

SkinningBones SkinningBonesOf(const ModelRecord& record, const SlotResources& resources) {
  SkinningBones bones;
  bones.boneCount = record.boneCount;
  for (int b = 0; b < MAX_BONES; ++b) bones.pivots[b] = RestPivot(resources, b);
  bones.poses = resources.poseMatrices;
  return bones;
}

Vec3 SkinVertex(const Vec3& p, uint16_t& bone1, uint16_t& bone2, float weight, const SkinningBones& bones) {
  // Indices beyond the bone count (or the bone table) move with the root.
  const int limit = std::clamp(bones.boneCount, 0, MAX_BONES);
  if (bone1 >= limit) bone1 = 0;
  if (bone2 >= limit) bone2 = 0;
  if (weight > 0.0f && weight < 1.0f) {
    const Vec3 q1 = BoneResult(p, bone1, bones);
    const Vec3 q2 = BoneResult(p, bone2, bones);
    const float rest = 1.0f - weight;
    return {q1.x + rest * (q2.x - q1.x), q1.y + rest * (q2.y - q1.y), q1.z + rest * (q2.z - q1.z)};
  }
  return BoneResult(p, weight == 1.0f ? bone1 : bone2, bones);
}

void RecomputeVertexNormals(ModelRecord& record, SlotResources& resources, const uint8_t* faceFilter) {
  const size_t vertices = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  std::vector<int32_t>& counters = resources.buffers.normalCounters;
  if (counters.size() < vertices) counters.resize(vertices);
  for (size_t v = 0; v < vertices; ++v) {
    record.vertexNormals[v] = {};
    counters[v] = 0;
  }
  for (size_t f = 0; f < faces; ++f) {
    Face& face = record.faces[f];
    if (faceFilter != nullptr && faceFilter[f] == 0) continue;
    if (!TakesPart(face, vertices)) continue;
    face.normal = FaceNormal(record.deformedPositions[face.corners[0].vertex],
                             record.deformedPositions[face.corners[1].vertex],
                             record.deformedPositions[face.corners[2].vertex]);
    // Every corner counts, so a vertex named twice in one face counts twice.
    const int corners = CornersOf(face);
    for (int c = 0; c < corners; ++c) {
      const uint16_t v = face.corners[c].vertex;
      Vec3& sum = record.vertexNormals[v];
      sum = {sum.x + face.normal.x, sum.y + face.normal.y, sum.z + face.normal.z};
      counters[v] += 1;
    }
  }
  for (size_t v = 0; v < vertices; ++v) {
    if (counters[v] < 2) continue;
    const float divisor = static_cast<float>(counters[v]);
    Vec3& sum = record.vertexNormals[v];
    sum = {sum.x / divisor, sum.y / divisor, sum.z / divisor};
  }
}

void DeformModel(ModelRecord& record, SlotResources& resources) {
  EnsureDeformArrays(record);
  const SkinningBones bones = SkinningBonesOf(record, resources);
  switch (record.drawMode) {
    case 0:
      SkinAllVertices(record, bones, nullptr);
      RecomputeVertexNormals(record, resources, nullptr);
      break;
    case 1:
      SkinAllVertices(record, bones, nullptr);
      RecomputeVertexNormals(record, resources, nullptr);
      WriteGroupVertices(record, resources);
      break;
    case 2:
      DeformSharedMesh(resources, bones);
      break;
    case 3:
      DeformCpuSet(record, resources, bones);
      break;
    default:
      break;  // no such path: nothing is deformed
  }
}

void DeformModels(AppState& app) {
  RebuildModelBuffers(app);
  BuildRestMatrices(app);
  BuildBonePoses(app);
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    ModelRecord* record = SlotRecord(app, slot);
    SlotResources* resources = SlotResourcesOf(app, slot);
    if (record == nullptr || resources == nullptr) continue;
    BuildModelWorldMatrix(*record, *resources);
    if (record->animated == 1) DeformModel(*record, *resources);
  }
}

}  // namespace kq
