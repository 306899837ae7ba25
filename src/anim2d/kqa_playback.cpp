// Per-step playback of the 2D-animation slots.
#include "anim2d/kqa_playback.h"

#include "anim2d/kqa_part_matrices.h"
#include "anim2d/kqa_slot_table.h"
#include "anim2d/kqa_slots.h"
#include "base/kqb_key_locate.h"
#include "base/matrix_math.h"
#include "base/playback_advance.h"

namespace kq {
namespace {

// The animation of an active slot, or null.
KqaAnimation* ActiveAnimation(KqaSlotTable& kqa, int slot) {
  // The range is tested before the slot is indexed. An active slot may still hold no animation, so
  // callers check the result for null.
  if (slot < 0 || slot >= MAX_KQA_SLOTS || kqa.slots[slot].active != 1) return nullptr;
  return kqa.slots[slot].animation.get();
}

// A current motion outside the table counts as having 0 frames.
int32_t CurrentFrameCount(const KqaAnimation& animation) {
  const int motion = animation.currentMotion;
  return motion >= 0 && motion < MAX_KQA_MOTIONS ? animation.motions[motion].frameCount : 0;
}

const KqaKeyList* CurrentKeyList(const KqaAnimation& animation, int part) {
  const int motion = animation.currentMotion;
  if (part < 0 || part >= MAX_KQA_PARTS || motion < 0 || motion >= MAX_KQA_MOTIONS) return nullptr;
  return &animation.parts[part].keyLists[motion];
}

// Bounds the loops over parts by the table size; a part count of zero or less means no part is
// visited.
int PartsInUse(const KqaAnimation& animation) {
  return animation.partCount < MAX_KQA_PARTS ? animation.partCount : MAX_KQA_PARTS;
}

// A colour channel splined over the keys' integer values, cut to an integer and kept in 0..255.
int32_t SplineColour(int32_t c0, int32_t c1, int32_t c2, int32_t c3, float t) {
  const float value = CatmullRom(static_cast<float>(c0), static_cast<float>(c1), static_cast<float>(c2),
                                 static_cast<float>(c3), t);
  if (!(value > 0.0f)) return 0;  // also a value that is not a number
  // Tested before the cast, because converting a float too large for the integer type is
  // undefined. Within range the fraction is cut off: 254.9 becomes 254.
  if (value >= 256.0f) return 255;
  const int32_t channel = static_cast<int32_t>(value);
  return channel > 255 ? 255 : channel;
}

}  // namespace

// Finds, for each part, the key and blend that match the current frame and stores them in poseKey
// and poseBlend, which UpdateKqaAnimations passes on to EvaluateKqaPart.
void LocateKqaKeys(KqaSlotTable& kqa, int slot) {
  KqaAnimation* animation = ActiveAnimation(kqa, slot);
  if (animation == nullptr) return;
  const int32_t frameCount = CurrentFrameCount(*animation);
  for (int p = 0; p < PartsInUse(*animation); ++p) {
    const KqaKeyList* list = CurrentKeyList(*animation, p);
    KqaPart& part = animation->parts[p];
    LocateKeyInList(list->keys.data(), static_cast<int>(list->keys.size()), animation->currentFrame,
                    frameCount, part.poseKey, part.poseBlend);
  }
}

void EvaluateKqaPart(KqaSlotTable& kqa, int slot, int part, int key, float t) {
  KqaAnimation* animation = KqaAnimationOf(kqa, slot);
  if (animation == nullptr) return;
  const KqaKeyList* list = CurrentKeyList(*animation, part);
  if (list == nullptr) return;
  KqaPartValues& out = animation->parts[part].current;
  const int n = static_cast<int>(list->keys.size());
  // A part without keys gets the default values. This has to precede the clamp below, which would
  // otherwise yield index -1.
  if (n == 0) {
    out = KqaPartValues{};
    return;
  }
  const KqaKey* k = list->keys.data();
  // Keeps the key inside the list: with 3 keys, 7 becomes 2 and -1 becomes 0.
  const int i = key < 0 ? 0 : (key >= n ? n - 1 : key);
  if (n == 1) {
    const KqaKey& only = k[i];
    // The values are given by position, so their order must follow the fields of KqaPartValues.
    out = {only.visible, only.x, only.y, only.rotation, only.scaleX, only.scaleY,
           only.image,   only.r, only.g, only.b,        only.a};
    return;
  }
  const KeyNeighbours nb = NeighboursOf(i, n);
  const KqaKey& k0 = k[nb.prev];
  const KqaKey& k1 = k[i];
  const KqaKey& k2 = k[nb.next];
  const KqaKey& k3 = k[nb.next2];
  // Visibility and image are not blended; they hold the value of key i for the whole stretch up to
  // the next key.
  out.visible = k1.visible;
  out.image = k1.image;
  out.x = CatmullRom(k0.x, k1.x, k2.x, k3.x, t);
  out.y = CatmullRom(k0.y, k1.y, k2.y, k3.y, t);
  out.rotation = CatmullRom(k0.rotation, k1.rotation, k2.rotation, k3.rotation, t);
  out.scaleX = CatmullRom(k0.scaleX, k1.scaleX, k2.scaleX, k3.scaleX, t);
  out.scaleY = CatmullRom(k0.scaleY, k1.scaleY, k2.scaleY, k3.scaleY, t);
  // A spline can overshoot its keys, so colours are clamped. Keys 0, 255, 255, 0 at t 0.5 give
  // about 286.9, which is stored as 255. Position, rotation and scale above are left unclamped.
  out.r = SplineColour(k0.r, k1.r, k2.r, k3.r, t);
  out.g = SplineColour(k0.g, k1.g, k2.g, k3.g, t);
  out.b = SplineColour(k0.b, k1.b, k2.b, k3.b, t);
  out.a = SplineColour(k0.a, k1.a, k2.a, k3.a, t);
}

void StepKqaAnimations(KqaSlotTable& kqa) {
  for (int slot = 0; slot < MAX_KQA_SLOTS; ++slot) {
    KqaAnimation* animation = ActiveAnimation(kqa, slot);
    if (animation == nullptr) continue;
    // The callback lets the keys of this slot be located again as part of the advance, so the pose
    // can follow the changed frame.
    AdvancePlayback(animation->currentFrame, animation->frameAccumulator, CurrentFrameCount(*animation),
                    [&kqa, slot] { LocateKqaKeys(kqa, slot); });
  }
}

// Renews the pose of the active slots without advancing the frame: keys are located first, then
// every part is evaluated from them.
void UpdateKqaAnimations(KqaSlotTable& kqa) {
  for (int slot = 0; slot < MAX_KQA_SLOTS; ++slot) {
    KqaAnimation* animation = ActiveAnimation(kqa, slot);
    if (animation == nullptr) continue;
    LocateKqaKeys(kqa, slot);
    for (int p = 0; p < PartsInUse(*animation); ++p) {
      const KqaPart& part = animation->parts[p];
      EvaluateKqaPart(kqa, slot, p, part.poseKey, part.poseBlend);
    }
    // Comes after the loop because the matrices are built from the parts' current values, and a
    // part's parent may have a higher number than the part itself.
    BuildKqaPartMatrices(kqa.slots[slot]);
  }
}

}  // namespace kq
