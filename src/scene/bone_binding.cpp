// Rest matrices and automatic bone binding.
#include "scene/bone_binding.h"

#include <algorithm>
#include <cmath>

#include "base/matrix_math.h"

namespace kq {
namespace {

// Vertex counts are 16-bit, so this covers every record, whatever its allocation.
constexpr size_t BINDING_SCRATCH_SIZE = std::max<size_t>(MAX_VERTICES, 65536);
constexpr float NO_BONE_DISTANCE = 99999.9f;

int BonesInUse(const ModelRecord& record) { return std::clamp(record.boneCount, 0, MAX_BONES); }

}  // namespace

void BuildSlotRestMatrices(const ModelRecord& record, SlotResources& resources) {
  int bones = BonesInUse(record);
  if (bones < 1) return;
  for (int j = 0; j < bones; ++j) {
    Vec3 translation = j == 0 ? Vec3{} : record.boneRest[j].position;
    resources.restMatrices[j] = ComposeBoneMatrix(translation, Quaternion{}, Vec3{1.0f, 1.0f, 1.0f});
  }
  // Each bone takes its parent's matrix once, and only from a lower-numbered parent, whose own
  // chain is complete by then; bones beyond the count keep their matrices chained the same way.
  for (int j = 1; j < MAX_BONES; ++j) {
    const int parent = record.bones[j].parent;
    if (parent >= 0 && parent < j) {
      resources.restMatrices[j] = MatrixMultiply(resources.restMatrices[j], resources.restMatrices[parent]);
    }
  }
}

Vec3 RestPivot(const SlotResources& resources, int bone) {
  if (bone < 0 || bone >= MAX_BONES) return {};
  return TransformPoint(Vec3{}, resources.restMatrices[bone]);
}

void BindVerticesToBones(ModelRecord& record, const SlotResources& resources, BindingScratch& scratch) {
  int bones = BonesInUse(record);
  for (int b = 0; b < bones; ++b) {
    record.boneCenters[b] = RestPivot(resources, b);
    record.boneCenterCounts[b] = 1;
  }
  for (int j = 0; j < bones; ++j) {
    int parent = record.bones[j].parent;
    if (parent <= 0 || parent >= MAX_BONES) continue;
    Vec3 pivot = RestPivot(resources, j);
    Vec3& centre = record.boneCenters[parent];
    centre = {centre.x + pivot.x, centre.y + pivot.y, centre.z + pivot.z};
    record.boneCenterCounts[parent] += 1;
  }
  for (int b = 0; b < bones; ++b) {
    if (record.boneCenterCounts[b] == 0) continue;
    float divisor = static_cast<float>(record.boneCenterCounts[b]);
    Vec3& centre = record.boneCenters[b];
    centre = {centre.x / divisor, centre.y / divisor, centre.z / divisor};
  }

  if (scratch.bestBone.empty()) {
    scratch.bestBone.assign(BINDING_SCRATCH_SIZE, 0);
    scratch.bestDistance.assign(BINDING_SCRATCH_SIZE, 0.0f);
  }
  size_t vertices = std::min({static_cast<size_t>(record.vertexCount), record.positions.size(),
                              record.skin.size(), scratch.bestBone.size()});
  for (size_t v = 0; v < vertices; ++v) {
    scratch.bestBone[v] = 1;
    scratch.bestDistance[v] = NO_BONE_DISTANCE;
  }
  for (size_t v = 0; v < vertices; ++v) {
    if (record.skin[v].autoBind != 1) continue;
    // The best so far in locals: the loop then runs on registers instead of the scratch arrays.
    const Vec3 p = record.positions[v];
    float bestDistance = scratch.bestDistance[v];
    int32_t bestBone = scratch.bestBone[v];
    for (int m = 1; m < bones; ++m) {
      const Vec3& c = record.boneCenters[m];
      float distance = std::fabs(p.x - c.x) + std::fabs(p.y - c.y) + std::fabs(p.z - c.z);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestBone = m;
      }
    }
    scratch.bestDistance[v] = bestDistance;
    scratch.bestBone[v] = bestBone;
  }
  for (size_t v = 0; v < vertices; ++v) {
    VertexSkin& skin = record.skin[v];
    if (skin.autoBind != 1) continue;
    skin.bone1 = static_cast<uint16_t>(scratch.bestBone[v]);
    skin.bone2 = 0;
    skin.weight = 1.0f;
  }
}

}  // namespace kq
