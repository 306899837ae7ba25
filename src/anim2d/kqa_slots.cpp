// 2D-animation slots: the slot operations of loading, start-up and movies.
#include "anim2d/kqa_slots.h"

#include <memory>

#include "app/app_state.h"

namespace kq {
namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_KQA_SLOTS; }

}  // namespace

KqaAnimation* KqaAnimationOf(AppState& app, int slot) {
  return ValidSlot(slot) ? app.kqa->slots[slot].animation.get() : nullptr;
}

const KqaAnimation* KqaAnimationOf(const AppState& app, int slot) {
  return ValidSlot(slot) ? app.kqa->slots[slot].animation.get() : nullptr;
}

void ResetKqaSlot(AppState& app, int slot) {
  if (!ValidSlot(slot)) return;
  KqaSlot& s = app.kqa->slots[slot];
  if (s.animation) s.animation->playing = 0;
  s.animation = std::make_unique<KqaAnimation>();
  s.active = 1;
}

bool SetKqaPosition(AppState& app, int slot, float x, float y) {
  KqaAnimation* animation = KqaAnimationOf(app, slot);
  if (animation == nullptr) return false;
  animation->kqaPositionX = x;
  animation->kqaPositionY = y;
  return true;
}

void HideAllKqa(AppState& app) {
  for (KqaSlot& s : app.kqa->slots) {
    if (s.animation) s.animation->playing = 0;
  }
}

bool KqaSlotInUse(const AppState& app, int slot) { return KqaAnimationOf(app, slot) != nullptr; }

void SetKqaFrame(AppState& app, int slot, int frame) {
  if (KqaAnimation* animation = KqaAnimationOf(app, slot)) animation->currentFrame = frame;
}

int KqaMotionFrameCount(const AppState& app, int slot) {
  const KqaAnimation* animation = KqaAnimationOf(app, slot);
  if (animation == nullptr) return 0;
  const int motion = animation->currentMotion;
  if (motion < 0 || motion >= MAX_KQA_MOTIONS) return 0;
  return animation->motions[motion].frameCount;
}

}  // namespace kq
