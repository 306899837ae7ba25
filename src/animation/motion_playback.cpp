// Motion playback of the model slots. Keys are splined channel by channel with Catmull-Rom; bone
// positions chain down the hierarchy through each parent's rotation, rotations do not.
#include "animation/motion_playback.h"

#include <algorithm>
#include <cstdint>

#include "base/matrix_math.h"
#include "base/playback_advance.h"
#include "formats/model_record.h"
#include "scene/bone_binding.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

int BonesInUse(const ModelRecord& record) { return std::clamp(record.boneCount, 0, MAX_BONES); }

// A parent outside the table counts as the root.
int ParentOf(const Bone& bone) { return bone.parent >= 0 && bone.parent < MAX_BONES ? bone.parent : 0; }

int32_t CurrentFrameCount(const ModelRecord& record) {
  if (record.currentMotion < 0 || record.currentMotion >= MAX_MOTIONS) return 0;
  return record.motions[record.currentMotion].frameCount;
}

// The bone's key list of the current motion; none when the bone has no list for it.
const MotionKeyList* CurrentKeyList(const ModelRecord& record, const Bone& bone) {
  if (record.currentMotion < 0 || static_cast<size_t>(record.currentMotion) >= bone.keyLists.size()) {
    return nullptr;
  }
  return &bone.keyLists[record.currentMotion];
}

int KeyCount(const MotionKeyList* list) {
  if (list == nullptr || list->count <= 0) return 0;
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(list->count), list->keys.size()));
}

// Frame arithmetic is integer (64-bit, so damaged frame numbers cannot overflow); the division
// is done in float.
float FrameRatio(int64_t num, int64_t span) {
  if (span == 0) return 0.0f;
  return static_cast<float>(num) / static_cast<float>(span);
}

void LocateBoneKeys(Bone& bone, const MotionKeyList* list, int32_t frame, int32_t frameCount) {
  const int n = KeyCount(list);
  if (n <= 1) {
    bone.poseKey = 0;
    bone.poseBlend = 0.0f;
    return;
  }
  const BoneKey* k = list->keys.data();
  for (int i = 0; i < n; ++i) {
    if (k[i].frame <= frame) bone.poseKey = i;
  }
  const int64_t f = frame;
  const int64_t length = frameCount;
  if (bone.poseKey == n - 1 || f < k[0].frame) {
    // Wrap segment: from the last key to the first key of the next loop.
    const int64_t span = static_cast<int64_t>(k[0].frame) + length - k[n - 1].frame;
    const int64_t num = f < k[0].frame ? f + length - k[n - 1].frame : f - k[n - 1].frame;
    bone.poseBlend = FrameRatio(num, span);
    bone.poseKey = n - 1;
    return;
  }
  // poseKey is a key at or before the frame and not the last one.
  const int p = bone.poseKey;
  bone.poseBlend = FrameRatio(f - k[p].frame, static_cast<int64_t>(k[p + 1].frame) - k[p].frame);
}

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// CatmullRom at one parameter for the ten channels of a key: the same operations in the same
// order, with the terms that depend only on t worked out once instead of per channel.
struct SplineAt {
  explicit SplineAt(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    h1 = t3 - 2.0f * t2 + t;
    h2 = t3 - t2;
    h3 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    h4 = 3.0f * t2 - 2.0f * t3;
  }
  float operator()(float p0, float p1, float p2, float p3) const {
    const float m1 = ((p1 - p0) + (p2 - p1)) * 0.5f;
    const float m2 = ((p2 - p1) + (p3 - p2)) * 0.5f;
    return h1 * m1 + h2 * m2 + h3 * p1 + h4 * p2;
  }
  float h1, h2, h3, h4;
};

// EvaluateBoneKey with the rest pivots of the bone and of its parent given.
void EvaluateBone(ModelRecord& record, int b, int key, float t, const Vec3& pivot, const Vec3& parentPivot) {
  Bone& bone = record.bones[b];
  const MotionKeyList* list = CurrentKeyList(record, bone);
  const int n = KeyCount(list);
  if (n == 0) {
    bone.posePosition = {};
    bone.poseRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    bone.poseScale = {1.0f, 1.0f, 1.0f};
    return;
  }
  const int i = key >= 0 && key < n ? key : 0;
  int prev = i - 1;
  if (prev < 0) prev = n - 1;
  int next = i + 1;
  if (next >= n) next = 0;
  int next2 = next + 1;
  if (next2 >= n) next2 = 0;
  const BoneKey& k0 = list->keys[prev];
  const BoneKey& k1 = list->keys[i];
  const BoneKey& k2 = list->keys[next];
  const BoneKey& k3 = list->keys[next2];
  const SplineAt spline(t);

  bone.keyOffset = {spline(k0.position.x, k1.position.x, k2.position.x, k3.position.x),
                    spline(k0.position.y, k1.position.y, k2.position.y, k3.position.y),
                    spline(k0.position.z, k1.position.z, k2.position.z, k3.position.z)};
  // Quaternions are splined component by component and normalised, not slerped.
  bone.poseRotation =
      QuaternionNormalize({spline(k0.rotation.x, k1.rotation.x, k2.rotation.x, k3.rotation.x),
                           spline(k0.rotation.y, k1.rotation.y, k2.rotation.y, k3.rotation.y),
                           spline(k0.rotation.z, k1.rotation.z, k2.rotation.z, k3.rotation.z),
                           spline(k0.rotation.w, k1.rotation.w, k2.rotation.w, k3.rotation.w)});
  bone.poseScale = {spline(k0.scale.x, k1.scale.x, k2.scale.x, k3.scale.x),
                    spline(k0.scale.y, k1.scale.y, k2.scale.y, k3.scale.y),
                    spline(k0.scale.z, k1.scale.z, k2.scale.z, k3.scale.z)};

  const int p = ParentOf(bone);
  if (p == b) {
    // A bone that is its own parent (the root) takes its key position directly; chaining it to its
    // own previous result would make it drift by its key offset on every evaluation.
    bone.posePosition = bone.keyOffset;
    return;
  }
  const Bone& parent = record.bones[p];
  const Vec3 d = Subtract(pivot, parentPivot);
  const Vec3 swung = TransformPoint(d, MatrixFromQuaternion(parent.poseRotation));
  bone.posePosition = {swung.x + parent.posePosition.x + bone.keyOffset.x,
                       swung.y + parent.posePosition.y + bone.keyOffset.y,
                       swung.z + parent.posePosition.z + bone.keyOffset.z};
}

// The slot's record when it holds both a record and resources, else null.
ModelRecord* OccupiedRecord(ModelSlotTable& models, int slot) {
  if (slot < 0 || slot >= MAX_MODEL_SLOTS) return nullptr;
  const ModelSlot& entry = models.slots[slot];
  return entry.resources ? entry.record.get() : nullptr;
}

}  // namespace

void LocateMotionKeys(ModelRecord& record) {
  const int bones = BonesInUse(record);
  const int32_t frameCount = CurrentFrameCount(record);
  for (int b = 0; b < bones; ++b) {
    Bone& bone = record.bones[b];
    LocateBoneKeys(bone, CurrentKeyList(record, bone), record.currentFrame, frameCount);
  }
}

void LocateMotionKeys(ModelSlotTable& models, int slot) {
  if (ModelRecord* record = OccupiedRecord(models, slot)) LocateMotionKeys(*record);
}

void EvaluateBoneKey(ModelRecord& record, const SlotResources& resources, int b, int key, float t) {
  if (b < 0 || b >= MAX_BONES) return;
  EvaluateBone(record, b, key, t, RestPivot(resources, b), RestPivot(resources, ParentOf(record.bones[b])));
}

void EvaluateBoneKey(ModelSlotTable& models, int slot, int bone, int key, float t) {
  if (ModelRecord* record = OccupiedRecord(models, slot))
    EvaluateBoneKey(*record, *models.slots[slot].resources, bone, key, t);
}

void BuildRestMatrices(ModelSlotTable& models) {
  for (ModelSlot& entry : models.slots) {
    if (entry.record && entry.resources) BuildSlotRestMatrices(*entry.record, *entry.resources);
  }
}

void BuildBonePoses(ModelRecord& record, SlotResources& resources) {
  LocateMotionKeys(record);
  const int bones = BonesInUse(record);
  // Each pivot once per evaluation rather than once for the bone and once for each child.
  Vec3 pivots[MAX_BONES];
  for (int j = 0; j < bones; ++j) pivots[j] = RestPivot(resources, j);
  const Vec3 unitScale{1.0f, 1.0f, 1.0f};
  for (int j = 0; j < bones; ++j) {
    Bone& bone = record.bones[j];
    const int p = ParentOf(bone);
    EvaluateBone(record, j, bone.poseKey, bone.poseBlend, pivots[j],
                 p < bones ? pivots[p] : RestPivot(resources, p));
    // The root's own pose never moves its vertices; its rotation acts on its children's positions.
    resources.poseMatrices[j] =
        j == 0 ? ComposeBoneMatrix(Vec3{}, Quaternion{}, unitScale)
               : ComposeBoneMatrix(bone.posePosition, QuaternionNormalize(bone.poseRotation), bone.poseScale);
  }
}

void BuildBonePoses(ModelSlotTable& models) {
  for (ModelSlot& entry : models.slots) {
    if (entry.record && entry.resources) BuildBonePoses(*entry.record, *entry.resources);
  }
}

void BuildModelWorldMatrix(const ModelRecord& record, SlotResources& resources) {
  resources.worldMatrix = ComposeObjectMatrix(record.position, record.rotation, record.scale);
}

void BuildModelWorldMatrix(ModelSlotTable& models, int slot) {
  if (const ModelRecord* record = OccupiedRecord(models, slot))
    BuildModelWorldMatrix(*record, *models.slots[slot].resources);
}

void AdvanceModelSlots(ModelSlotTable& models) {
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    ModelRecord* record = OccupiedRecord(models, slot);
    if (record == nullptr) continue;
    AdvancePlayback(record->currentFrame, record->frameAccumulator, CurrentFrameCount(*record),
                    [record] { LocateMotionKeys(*record); });
  }
}

}  // namespace kq
