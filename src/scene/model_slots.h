// The 64 model slots and their operations: initialise a slot or give it a record made elsewhere,
// place it, switch lighting, choose the draw mode and select a motion.
#pragma once

#include <cstdint>
#include <memory>

#include "base/math_types.h"
#include "base/message.h"
#include "formats/model_record.h"
#include "scene/slot_resources.h"

namespace kq {

constexpr int MAX_MODEL_SLOTS = 64;

// Drawing modes above this need the device's two-matrix vertex blending.
constexpr int SHARED_MESH_FACE_LIMIT = 3200;

struct ModelSlot {
  std::unique_ptr<ModelRecord> record;
  std::unique_ptr<SlotResources> resources;
};

// Called with a slot's resources just before the slot lets go of them, so that the device objects
// they name are released at that very point. Unset: nothing is released (no device).
struct SlotReleaseHook {
  void (*release)(void* context, int slot, SlotResources& resources) = nullptr;
  void* context = nullptr;
};

struct ModelSlotTable {
  ModelSlot slots[MAX_MODEL_SLOTS];
  SlotReleaseHook releaseHook;
  // Read and cleared by every record creation: set, the next record is made with full capacity.
  bool fullCapacityNext = false;
};

// Operations addressed by slot number (scripts and movies pass truncated floats). Model3_Init
// returns the message a slot number outside 0..63 shows; the caller shows it.
Messages Model3_Init(ModelSlotTable& models, int slot);
void FreeModelSlot(ModelSlotTable& models, int slot);
void FreeAllModelSlots(ModelSlotTable& models);
bool SetModelPosition(ModelSlotTable& models, int slot, float x, float y, float z);
bool SetModelRotation(ModelSlotTable& models, int slot, float a, float b, float c);
bool SetModelScale(ModelSlotTable& models, int slot, float x, float y, float z);
bool SetModelLighting(ModelSlotTable& models, int slot, int on);
// `skinningLevel` is the device's vertex blending (0: none).
bool SetModelDrawMode(ModelSlotTable& models, int skinningLevel, int slot, int mode);
bool SelectModelMotion(ModelSlotTable& models, int slot, int motion);

// The same operations on a record (null: no record, result false).
bool SetModelPosition(ModelRecord* record, float x, float y, float z);
bool SetModelRotation(ModelRecord* record, float a, float b, float c);
bool SetModelScale(ModelRecord* record, float x, float y, float z);
bool SetModelLighting(ModelRecord* record, int on);
bool SetModelDrawMode(int skinningLevel, ModelRecord* record, int mode);
bool SelectModelMotion(ModelRecord* record, int motion);

// The record and resources of a slot; null when the slot is empty or the number is outside 0..63.
ModelRecord* SlotRecord(ModelSlotTable& models, int slot);
const ModelRecord* SlotRecord(const ModelSlotTable& models, int slot);
SlotResources* SlotResourcesOf(ModelSlotTable& models, int slot);
const SlotResources* SlotResourcesOf(const ModelSlotTable& models, int slot);

// Makes the next record creation (and only that one) use full capacity.
void SetFullCapacityFlag(ModelSlotTable& models);

// The mode of the record about to be made, read from the full-capacity flag, which is cleared.
RecordMode TakeRecordMode(ModelSlotTable& models);

// Model3_Init with a record made by a reader (in the mode TakeRecordMode gave): frees the slot and
// gives it `record` and fresh resources. A null record (memory ran out) leaves the slot empty.
// Returns the slot-range message as Model3_Init does.
Messages InstallModelRecord(ModelSlotTable& models, int slot, std::unique_ptr<ModelRecord> record);

// Bone `bone`'s rest position in model space: the origin transformed by its rest matrix. The
// origin for an empty slot or a bone outside 0..127.
Vec3 BonePivot(const ModelSlotTable& models, int slot, int bone);

}  // namespace kq
