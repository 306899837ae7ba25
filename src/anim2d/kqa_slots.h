// The eight 2D-animation slots: the operations loading, movies and start-up use on a slot.
#pragma once

#include <cstdint>

#include "anim2d/kqa_slot_table.h"

namespace kq {

struct AppState;

// Puts a new default animation into the slot and marks it active; the old one stops being drawn.
void ResetKqaSlot(AppState& app, int slot);
// Places the slot's animation on the virtual screen; false when the slot holds none.
bool SetKqaPosition(AppState& app, int slot, float x, float y);

// The animation in a slot, or null for an empty slot or a slot number outside 0..7.
KqaAnimation* KqaAnimationOf(AppState& app, int slot);
const KqaAnimation* KqaAnimationOf(const AppState& app, int slot);

// Used by movies. Clears `playing` of every animation, so none is drawn.
void HideAllKqa(AppState& app);
// True when the slot holds an animation.
bool KqaSlotInUse(const AppState& app, int slot);
// Sets the frame counter of the slot's animation (a movie decides the frame it shows).
void SetKqaFrame(AppState& app, int slot, int frame);
// The frame count of the motion the slot's animation plays; 0 for an empty slot.
int KqaMotionFrameCount(const AppState& app, int slot);

}  // namespace kq
