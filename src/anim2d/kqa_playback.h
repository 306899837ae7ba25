// Per-step playback of the eight 2D-animation slots: the frame advance, key location and the
// evaluation of every part's current values.
#pragma once

namespace kq {

struct AppState;

// Moves every active 2D-animation slot on by one frame, locating its keys for each frame passed.
void StepKqaAnimations(AppState& app);
// poseKey and poseBlend of every part of the slot's animation, from its current frame.
void LocateKqaKeys(AppState& app, int slot);
// The current values of one part, splined between the keys around `key` at parameter `t`.
void EvaluateKqaPart(AppState& app, int slot, int part, int key, float t);
// Locates the keys and evaluates every part of every active slot; runs on every step.
void UpdateKqaAnimations(AppState& app);

}  // namespace kq
