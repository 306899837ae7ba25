// Motion playback of the model slots: key location, bone evaluation, rest and pose matrices and the
// world matrix of each slot.
#pragma once

namespace kq {

struct ModelRecord;
struct ModelSlotTable;
struct SlotResources;

// One step of every occupied model slot: the frame moves on by one and wraps at the motion's
// length, with LocateMotionKeys run for every frame passed.
void AdvanceModelSlots(ModelSlotTable& models);

// poseKey and poseBlend of every bone in use, from currentFrame and currentMotion (nothing for an
// empty slot or a slot number outside 0..63).
void LocateMotionKeys(ModelSlotTable& models, int slot);
void LocateMotionKeys(ModelRecord& record);

// keyOffset, posePosition, poseRotation and poseScale of one bone, splined between the keys around
// `key` at parameter `t`.
void EvaluateBoneKey(ModelSlotTable& models, int slot, int bone, int key, float t);
void EvaluateBoneKey(ModelRecord& record, const SlotResources& resources, int bone, int key, float t);

// Rest matrices of every occupied slot with bones.
void BuildRestMatrices(ModelSlotTable& models);
// Locates the keys and builds the pose matrix of every bone in use of every occupied slot.
void BuildBonePoses(ModelSlotTable& models);
void BuildBonePoses(ModelRecord& record, SlotResources& resources);
// worldMatrix of one slot from its position, rotation and scale.
void BuildModelWorldMatrix(ModelSlotTable& models, int slot);
void BuildModelWorldMatrix(const ModelRecord& record, SlotResources& resources);

}  // namespace kq
