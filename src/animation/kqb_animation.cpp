// KQB model playback and bending: the bones form a full transform hierarchy, and each point is
// bent by its first bone, blended towards its second by the weight.
#include "animation/kqb_animation.h"

#include "base/kqb_key_locate.h"
#include "base/matrix_math.h"
#include "base/playback_advance.h"

namespace kq {
namespace {

// Turns the keyed bone motions of each slot's model into bent 2D points. AdvanceKqbModels only
// moves the frame and locates keys. On the drawn step, StepKqbModels locates and evaluates the
// keys, builds pose and rest matrices, then bends each point by taking off its bone's rest pivot
// and applying the pose matrix. Everything passes through the slot table, so both matrix sets must
// be current before points are bent.
bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_KQB_SLOTS; }

// Clamps the model's count to 0..MAX_KQB_BONES, so loops over bones stay inside the fixed arrays
// whatever the model says.
int BonesInUse(const KqbModel& m) {
  return m.kqbBoneCount < 0 ? 0 : (m.kqbBoneCount > MAX_KQB_BONES ? MAX_KQB_BONES : m.kqbBoneCount);
}

// A motion number outside the table gives length 0 instead of reading past the array.
int32_t CurrentFrameCount(const KqbModel& m) {
  const int motion = m.currentMotion;
  return motion >= 0 && motion < MAX_KQB_MOTIONS ? m.kqbMotions[motion].frameCount : 0;
}

// Each bone has its own number of key lists, so the motion is checked against this bone's. The
// pointer is into the bone's vector and lasts only until that vector changes.
const KqbKeyList* CurrentKeyList(const KqbModel& m, const KqbBone& bone) {
  const int motion = m.currentMotion;
  if (motion < 0 || motion >= static_cast<int>(bone.keyLists.size())) return nullptr;
  return &bone.keyLists[motion];
}

// Chains each bone in use to its parent, parents taken in ascending order: bone j is chained to
// parent c only when c < j, so every chain ends at the root and no loop is possible.
void ChainToParents(const KqbModel& m, Matrix4 (&matrices)[MAX_KQB_BONES]) {
  // Ascending order matters: when c is reached, its own matrix is already chained. With parents 2
  // -> 1 -> 0, pass 0 makes m1 = m1 x m0, and pass 1 then makes m2 = m2 x m1, which carries the
  // root too.
  for (int c = 0; c < MAX_KQB_BONES - 1; ++c) {
    for (int j = c + 1; j < MAX_KQB_BONES; ++j) {
      if (m.kqbBones[j].parent == c) matrices[j] = MatrixMultiply(matrices[j], matrices[c]);
    }
  }
}

// The origin sent through the chained rest matrix gives the bone's rest position in model space.
Vec3 Pivot(const KqbSlot& s, const KqbModel& m, int bone) {
  if (bone >= BonesInUse(m)) return {};
  return TransformPoint(Vec3{}, s.kqbRestMatrices[bone]);
}

KqbPoint Bend(const KqbSlot& s, const KqbModel& m, int bone, const KqbPoint& p) {
  if (bone >= BonesInUse(m)) return p;  // a bone not in use leaves the point where it is
  const Vec3 pivot = Pivot(s, m, bone);
  // Only the pivot's position is taken off; the pose matrix then turns and scales about the joint
  // and moves the point to the joint's posed place.
  const Vec3 q = TransformPoint(Vec3{p.x - pivot.x, p.y - pivot.y, 0.0f}, s.kqbPoseMatrices[bone]);
  return {q.x, q.y};
}

void BendPoints(KqbSlot& s) {
  KqbModel& m = *s.model;
  const size_t n = m.kqbPoints.size();
  // Reallocated only when the point count changes; otherwise the loop overwrites every element.
  if (m.deformedPoints.size() != n) m.deformedPoints.assign(n, KqbPoint{});
  for (size_t v = 0; v < n; ++v) {
    const KqbPoint& p = m.kqbPoints[v];
    const KqbSkin skin = v < m.kqbSkin.size() ? m.kqbSkin[v] : KqbSkin{};
    const float w = skin.weight;
    const KqbPoint q1 = Bend(s, m, skin.bone1, p);
    // Weights at or beyond either end use the first bone alone, which also saves the second bend.
    if (w > 0.0f && w < 1.0f) {
      const KqbPoint q2 = Bend(s, m, skin.bone2, p);
      // The weight is the first bone's share: at 0.75 the point goes a quarter of the way from q1
      // to q2.
      m.deformedPoints[v] = {q1.x + (1.0f - w) * (q2.x - q1.x), q1.y + (1.0f - w) * (q2.y - q1.y)};
    } else {
      m.deformedPoints[v] = q1;  // also for a weight that is not a number
    }
  }
}

}  // namespace

// The slot keeps ownership. `active` is not looked at here, so an inactive slot that holds a model
// still advances and accepts the setters.
KqbModel* KqbModelOf(KqbSlotTable& kqb, int slot) {
  return ValidSlot(slot) ? kqb.slots[slot].model.get() : nullptr;
}

const KqbModel* KqbModelOf(const KqbSlotTable& kqb, int slot) {
  return ValidSlot(slot) ? kqb.slots[slot].model.get() : nullptr;
}

void LocateKqbKeys(KqbSlotTable& kqb, int slot) {
  KqbModel* m = KqbModelOf(kqb, slot);
  if (m == nullptr) return;
  const int32_t frameCount = CurrentFrameCount(*m);
  for (int b = 0; b < BonesInUse(*m); ++b) {
    KqbBone& bone = m->kqbBones[b];
    const KqbKeyList* list = CurrentKeyList(*m, bone);
    // Resetting both values keeps a key index from an earlier motion from lingering.
    if (list == nullptr) {
      bone.poseKey = 0;
      bone.poseBlend = 0.0f;
      continue;
    }
    LocateKeyInList(list->keys.data(), static_cast<int>(list->keys.size()), m->currentFrame, frameCount,
                    bone.poseKey, bone.poseBlend);
  }
}

void EvaluateKqbBoneKey(KqbSlotTable& kqb, int slot, int bone, int key, float t) {
  KqbModel* m = KqbModelOf(kqb, slot);
  if (m == nullptr || bone < 0 || bone >= MAX_KQB_BONES) return;
  KqbBone& b = m->kqbBones[bone];
  const KqbKeyList* list = CurrentKeyList(*m, b);
  const int n = list == nullptr ? 0 : static_cast<int>(list->keys.size());
  // No keys means no offset and no turn, but scale must be 1, since 0 would collapse the bone.
  if (n == 0) {
    b.x = 0.0f;
    b.y = 0.0f;
    b.rotation = 0.0f;
    b.scaleX = 1.0f;
    b.scaleY = 1.0f;
    return;
  }
  const KqbKey* k = list->keys.data();
  if (n == 1) {
    b.x = k[0].x;
    b.y = k[0].y;
    b.rotation = k[0].rotation;
    b.scaleX = k[0].scaleX;
    b.scaleY = k[0].scaleY;
    return;
  }
  // Keeps the index inside the list: with 3 keys, 5 becomes 2 and -1 becomes 0.
  const int i = key < 0 ? 0 : (key >= n ? n - 1 : key);
  const KeyNeighbours nb = NeighboursOf(i, n);
  const KqbKey& k0 = k[nb.prev];
  const KqbKey& k1 = k[i];
  const KqbKey& k2 = k[nb.next];
  const KqbKey& k3 = k[nb.next2];
  // The curve runs from k1 at t = 0 to k2 at t = 1, with k0 and k3 shaping its ends. Rotation is
  // splined as a plain number, so 350 followed by 10 turns back through 180.
  b.x = CatmullRom(k0.x, k1.x, k2.x, k3.x, t);
  b.y = CatmullRom(k0.y, k1.y, k2.y, k3.y, t);
  b.rotation = CatmullRom(k0.rotation, k1.rotation, k2.rotation, k3.rotation, t);
  b.scaleX = CatmullRom(k0.scaleX, k1.scaleX, k2.scaleX, k3.scaleX, t);
  b.scaleY = CatmullRom(k0.scaleY, k1.scaleY, k2.scaleY, k3.scaleY, t);
}

void BuildKqbRestMatrices(KqbSlotTable& kqb) {
  for (KqbSlot& s : kqb.slots) {
    if (s.active != 1 || !s.model || s.model->kqbBoneCount <= 0) continue;
    const KqbModel& m = *s.model;
    s.kqbRestMatrices[0] = MatrixIdentity();
    for (int j = 1; j < BonesInUse(m); ++j) {
      const KqbBoneRest& r = m.kqbBoneRest[j];
      s.kqbRestMatrices[j] =
          ComposeObjectMatrix(r.x, r.y, 0.0f, 0.0f, 0.0f, r.rotation, r.scaleX, r.scaleY, 1.0f);
    }
    // Chaining works in place, so it must follow the loop that composes fresh local matrices.
    ChainToParents(m, s.kqbRestMatrices);
  }
}

void BuildKqbBonePoses(KqbSlotTable& kqb) {
  for (int slot = 0; slot < MAX_KQB_SLOTS; ++slot) {
    KqbSlot& s = kqb.slots[slot];
    if (s.active != 1 || !s.model) continue;
    // Must come before the bone loop, which reads the poseKey and poseBlend set here.
    LocateKqbKeys(kqb, slot);
    KqbModel& m = *s.model;
    for (int j = 0; j < BonesInUse(m); ++j) {
      KqbBone& b = m.kqbBones[j];
      EvaluateKqbBoneKey(kqb, slot, j, b.poseKey, b.poseBlend);
      const KqbBoneRest& r = m.kqbBoneRest[j];
      // Key offsets add to the rest offset (rest x 10, key x 2 gives 12), while rotation, negated,
      // and scale come from the key alone. Bone 0 stays identity whatever its keys hold.
      s.kqbPoseMatrices[j] = j == 0 ? MatrixIdentity()
                                    : ComposeObjectMatrix(r.x + b.x, r.y + b.y, 0.0f, 0.0f, 0.0f, -b.rotation,
                                                          b.scaleX, b.scaleY, 1.0f);
    }
    ChainToParents(m, s.kqbPoseMatrices);
  }
}

void AdvanceKqbModels(KqbSlotTable& kqb) {
  for (int slot = 0; slot < MAX_KQB_SLOTS; ++slot) {
    KqbModel* m = KqbModelOf(kqb, slot);
    if (m == nullptr) continue;
    AdvancePlayback(m->currentFrame, m->frameAccumulator, CurrentFrameCount(*m),
                    [&kqb, slot] { LocateKqbKeys(kqb, slot); });
  }
}

void StepKqbModels(KqbSlotTable& kqb, int32_t stepsRemaining) {
  if (stepsRemaining != 0) return;  // catch-up steps only count frames
  // Poses and rest matrices do not depend on each other, but bending reads both.
  BuildKqbBonePoses(kqb);
  BuildKqbRestMatrices(kqb);
  for (KqbSlot& s : kqb.slots) {
    if (s.active == 1 && s.model) BendPoints(s);
  }
}

bool KqbSlotInUse(const KqbSlotTable& kqb, int slot) { return KqbModelOf(kqb, slot) != nullptr; }

void SetKqbFrame(KqbSlotTable& kqb, int slot, int frame) {
  // Stored without a range check; the bones follow when keys are next located.
  if (KqbModel* m = KqbModelOf(kqb, slot)) m->currentFrame = frame;
}

int KqbMotionFrameCount(const KqbSlotTable& kqb, int slot, int motion) {
  const KqbModel* m = KqbModelOf(kqb, slot);
  // The model's own count is checked as well as the array size, so unused table entries report 0.
  if (m == nullptr || motion < 0 || motion >= MAX_KQB_MOTIONS || motion >= m->kqbMotionCount) return 0;
  return m->kqbMotions[motion].frameCount;
}

bool SetKqbPosition(KqbSlotTable& kqb, int slot, float x, float y) {
  KqbModel* m = KqbModelOf(kqb, slot);
  if (m == nullptr) return false;
  // Placement is only stored; the bending here does not read position, rotation or scale.
  m->kqbPosition = {x, y};
  return true;
}

bool SetKqbRotation(KqbSlotTable& kqb, int slot, float degrees) {
  KqbModel* m = KqbModelOf(kqb, slot);
  if (m == nullptr) return false;
  m->kqbRotation = degrees;
  return true;
}

bool SetKqbScale(KqbSlotTable& kqb, int slot, float x, float y) {
  KqbModel* m = KqbModelOf(kqb, slot);
  if (m == nullptr) return false;
  m->kqbScale = {x, y};
  return true;
}

}  // namespace kq
