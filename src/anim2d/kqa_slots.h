// The eight 2D-animation slots: loading KQA files and their images, and the operations movies and
// start-up use on a slot.
#pragma once

#include <cstdint>
#include <string_view>

#include "anim2d/kqa_animation.h"

namespace kq {

struct AppState;

// Loads the KQA file into the slot (0..7); false, with the matching message, when the name is
// empty, the file cannot be opened, is no KQA file or has a version that cannot be read.
bool LoadKqa(AppState& app, int slot, std::string_view fileName);
// Puts a new default animation into the slot and marks it active; the old one stops being drawn.
void ResetKqaSlot(AppState& app, int slot);
// Loads image `index` of the slot's animation; a file that cannot be loaded leaves the image
// without a texture and 32 x 32 in size.
void LoadKqaImage(AppState& app, int slot, int index, std::string_view fileName);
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
