// The eight 2D-animation slots: the operations loading, movies and start-up use on a slot.
#pragma once

#include <cstdint>

#include "anim2d/kqa_slot_table.h"

namespace kq {

// Puts a new default animation into the slot and marks it active; the old one stops being drawn.
void ResetKqaSlot(KqaSlotTable& kqa, int slot);
// Places the slot's animation on the virtual screen; false when the slot holds none.
bool SetKqaPosition(KqaSlotTable& kqa, int slot, float x, float y);

// The animation in a slot, or null for an empty slot or a slot number outside 0..7.
KqaAnimation* KqaAnimationOf(KqaSlotTable& kqa, int slot);
const KqaAnimation* KqaAnimationOf(const KqaSlotTable& kqa, int slot);

// Used by movies. Clears `playing` of every animation, so none is drawn.
void HideAllKqa(KqaSlotTable& kqa);
// True when the slot holds an animation.
bool KqaSlotInUse(const KqaSlotTable& kqa, int slot);
// Sets the frame counter of the slot's animation (a movie decides the frame it shows).
void SetKqaFrame(KqaSlotTable& kqa, int slot, int frame);
// The frame count of the motion the slot's animation plays; 0 for an empty slot.
int KqaMotionFrameCount(const KqaSlotTable& kqa, int slot);

}  // namespace kq
