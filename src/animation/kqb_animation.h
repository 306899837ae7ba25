// Per-step playback and bending of the KQB (flat bone) models: frame advance, key location, bone
// evaluation, rest and pose matrices, the bent points, and the setters movies use.
#pragma once

#include <cstdint>

#include "formats/kqb_model.h"
#include "formats/kqb_reader.h"

namespace kq {

// Moves every KQB model on by one frame, locating its keys for each frame passed.
void AdvanceKqbModels(KqbSlotTable& kqb);
// poseKey and poseBlend of every bone in use of the slot's model.
void LocateKqbKeys(KqbSlotTable& kqb, int slot);
// The current values of one bone, splined between the keys around `key` at parameter `t`.
void EvaluateKqbBoneKey(KqbSlotTable& kqb, int slot, int bone, int key, float t);
// Rest matrices of every active slot with bones: each bone's rest transform chained to its parent's.
void BuildKqbRestMatrices(KqbSlotTable& kqb);
// Pose matrices of every active slot: each bone's keyed transform chained to its parent's.
void BuildKqbBonePoses(KqbSlotTable& kqb);
// Evaluates the bones and bends the points of every active KQB model; works only on the step whose
// results are drawn (`stepsRemaining` 0, the last step of the frame's batch).
void StepKqbModels(KqbSlotTable& kqb, int32_t stepsRemaining);

// The model in a slot, or null for an empty slot or a slot number outside 0..31.
KqbModel* KqbModelOf(KqbSlotTable& kqb, int slot);
const KqbModel* KqbModelOf(const KqbSlotTable& kqb, int slot);

// The KQB slots as movies use them: ask whether a slot holds a model, set its frame and placement,
// and read the length of one of its motions (0 for an empty slot or a motion it does not have).
// The setters return false and change nothing for an empty slot.
bool KqbSlotInUse(const KqbSlotTable& kqb, int slot);
void SetKqbFrame(KqbSlotTable& kqb, int slot, int frame);
int KqbMotionFrameCount(const KqbSlotTable& kqb, int slot, int motion);
bool SetKqbPosition(KqbSlotTable& kqb, int slot, float x, float y);
bool SetKqbRotation(KqbSlotTable& kqb, int slot, float degrees);
bool SetKqbScale(KqbSlotTable& kqb, int slot, float x, float y);

}  // namespace kq
