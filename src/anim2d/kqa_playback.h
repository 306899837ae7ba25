// Per-step playback of the eight 2D-animation slots: the frame advance, key location and the
// evaluation of every part's current values and the part matrices the drawing pass reads.
#pragma once

namespace kq {

struct KqaSlotTable;

// Moves every active 2D-animation slot on by one frame, locating its keys for each frame passed.
void StepKqaAnimations(KqaSlotTable& kqa);
// poseKey and poseBlend of every part of the slot's animation, from its current frame.
void LocateKqaKeys(KqaSlotTable& kqa, int slot);
// The current values of one part, splined between the keys around `key` at parameter `t`.
void EvaluateKqaPart(KqaSlotTable& kqa, int slot, int part, int key, float t);
// Locates the keys, evaluates every part and builds the part matrices of every active slot; runs
// on every step.
void UpdateKqaAnimations(KqaSlotTable& kqa);

}  // namespace kq
