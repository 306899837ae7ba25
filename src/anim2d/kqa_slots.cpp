// 2D-animation slots: the slot operations of loading, start-up and movies.
#include "anim2d/kqa_slots.h"

#include <memory>

namespace kq {
namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_KQA_SLOTS; }

}  // namespace

KqaAnimation* KqaAnimationOf(KqaSlotTable& kqa, int slot) {
  // The range test runs before the slots array is indexed, so slot 8 or -1 gives null instead of a
  // read outside the table.
  return ValidSlot(slot) ? kqa.slots[slot].animation.get() : nullptr;
}

const KqaAnimation* KqaAnimationOf(const KqaSlotTable& kqa, int slot) {
  return ValidSlot(slot) ? kqa.slots[slot].animation.get() : nullptr;
}

void ResetKqaSlot(KqaSlotTable& kqa, int slot) {
  if (!ValidSlot(slot)) return;
  KqaSlot& s = kqa.slots[slot];
  if (s.animation) s.animation->playing = 0;
  // The assignment destroys the slot's previous animation, so pointers obtained earlier from
  // KqaAnimationOf for this slot dangle. The slot's image entries, textures and matrices are left
  // as they were.
  s.animation = std::make_unique<KqaAnimation>();
  s.active = 1;
}

bool SetKqaPosition(KqaSlotTable& kqa, int slot, float x, float y) {
  KqaAnimation* animation = KqaAnimationOf(kqa, slot);
  if (animation == nullptr) return false;
  animation->kqaPositionX = x;
  animation->kqaPositionY = y;
  return true;
}

void HideAllKqa(KqaSlotTable& kqa) {
  for (KqaSlot& s : kqa.slots) {
    // Only the flag changes: the animation and `active` stay, so KqaSlotInUse still reports a
    // hidden slot as in use.
    if (s.animation) s.animation->playing = 0;
  }
}

bool KqaSlotInUse(const KqaSlotTable& kqa, int slot) { return KqaAnimationOf(kqa, slot) != nullptr; }

void SetKqaFrame(KqaSlotTable& kqa, int slot, int frame) {
  // The frame is stored unchecked, even when negative or past the motion's frame count.
  if (KqaAnimation* animation = KqaAnimationOf(kqa, slot)) animation->currentFrame = frame;
}

int KqaMotionFrameCount(const KqaSlotTable& kqa, int slot) {
  const KqaAnimation* animation = KqaAnimationOf(kqa, slot);
  if (animation == nullptr) return 0;
  const int motion = animation->currentMotion;
  // currentMotion indexes a fixed array, so a value outside it yields 0 frames, as an empty slot
  // does.
  if (motion < 0 || motion >= MAX_KQA_MOTIONS) return 0;
  return animation->motions[motion].frameCount;
}

}  // namespace kq
