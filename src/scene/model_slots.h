// The 64 model slots and their operations: initialise a slot or give it a record made elsewhere,
// place it, switch lighting, choose the draw mode and select a motion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math_types.h"
#include "formats/model_record.h"
#include "scene/slot_resources.h"

namespace kq {

struct AppState;

constexpr int MAX_MODEL_SLOTS = 64;

// Drawing modes above this need the device's two-matrix vertex blending.
constexpr int SHARED_MESH_FACE_LIMIT = 3200;

struct ModelSlot {
  std::unique_ptr<ModelRecord> record;
  std::unique_ptr<SlotResources> resources;
};

// Scratch of automatic bone binding, shared by all slots: made on first use, kept for the run.
struct BindingScratch {
  std::vector<int32_t> bestBone;
  std::vector<float> bestDistance;
};

struct ModelSlotTable {
  ModelSlot slots[MAX_MODEL_SLOTS];
  // Read and cleared by every record creation: set, the next record is made with full capacity.
  bool fullCapacityNext = false;
  BindingScratch bindingScratch;
};

// Operations addressed by slot number (scripts and movies pass truncated floats).
void Model3_Init(AppState& app, int slot);
void FreeModelSlot(AppState& app, int slot);
void FreeAllModelSlots(AppState& app);
bool SetModelPosition(AppState& app, int slot, float x, float y, float z);
bool SetModelRotation(AppState& app, int slot, float a, float b, float c);
bool SetModelScale(AppState& app, int slot, float x, float y, float z);
bool SetModelLighting(AppState& app, int slot, int on);
bool SetModelDrawMode(AppState& app, int slot, int mode);
bool SelectModelMotion(AppState& app, int slot, int motion);

// The same operations on a record (null: no record, result false).
bool SetModelPosition(ModelRecord* record, float x, float y, float z);
bool SetModelRotation(ModelRecord* record, float a, float b, float c);
bool SetModelScale(ModelRecord* record, float x, float y, float z);
bool SetModelLighting(ModelRecord* record, int on);
bool SetModelDrawMode(const AppState& app, ModelRecord* record, int mode);
bool SelectModelMotion(ModelRecord* record, int motion);

// The record and resources of a slot; null when the slot is empty or the number is outside 0..63.
ModelRecord* SlotRecord(AppState& app, int slot);
const ModelRecord* SlotRecord(const AppState& app, int slot);
ModelRecord* SlotRecord(ModelSlotTable& models, int slot);
const ModelRecord* SlotRecord(const ModelSlotTable& models, int slot);
SlotResources* SlotResourcesOf(AppState& app, int slot);
const SlotResources* SlotResourcesOf(const AppState& app, int slot);

// Makes the next record creation (and only that one) use full capacity.
void SetFullCapacityFlag(AppState& app);

// The mode of the record about to be made, read from the full-capacity flag, which is cleared.
RecordMode TakeRecordMode(AppState& app);

// Model3_Init with a record made by a reader (in the mode TakeRecordMode gave): frees the slot and
// gives it `record` and fresh resources. A null record (memory ran out) leaves the slot empty.
void InstallModelRecord(AppState& app, int slot, std::unique_ptr<ModelRecord> record);

// Bone `bone`'s rest position in model space: the origin transformed by its rest matrix. The
// origin for an empty slot or a bone outside 0..127.
Vec3 BonePivot(const AppState& app, int slot, int bone);

}  // namespace kq
