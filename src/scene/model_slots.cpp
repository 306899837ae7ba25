// The model slot table: initialising and freeing slots, taking in a record a reader made, and the
// placement, lighting, draw-mode and motion setters.
#include "scene/model_slots.h"

#include <new>
#include <utility>

#include "scene/bone_binding.h"

namespace kq {
namespace {

// Manages a fixed table of model slots, each owning a record and its resources. A slot is filled
// by freeing what it held and then moving in a new record with fresh resources, so the two are put
// in together or not at all. The setters work on a record pointer, and the versions taking a slot
// number look the record up first and pass it on. A bad slot number and an empty slot therefore
// both end as a null record, which the setters answer with false.
bool SlotInRange(int slot) { return slot >= 0 && slot < MAX_MODEL_SLOTS; }

Messages SlotRangeMessage(int slot) {
  return {Message{FormatMessage("Model3_Init(%d) 最大数を超えました。", slot)}};
}

// Puts `record` with fresh resources into the freed slot; without either the slot stays empty.
void GiveRecord(ModelSlotTable& models, int slot, std::unique_ptr<ModelRecord> record) {
  // The caller must have checked the slot range and freed the slot, since the table is indexed
  // here without a test and the release hook is not called.
  if (!record) return;
  // The nothrow form turns a failed allocation into null, so the record is dropped and the slot
  // stays empty.
  std::unique_ptr<SlotResources> resources(new (std::nothrow) SlotResources());
  if (!resources) return;
  record->slotIndex = slot;
  ModelSlot& entry = models.slots[slot];
  entry.record = std::move(record);
  entry.resources = std::move(resources);
}

}  // namespace

// The table keeps ownership: the pointer is valid only until the slot is freed or filled again.
ModelRecord* SlotRecord(ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].record.get() : nullptr;
}

const ModelRecord* SlotRecord(const ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].record.get() : nullptr;
}

SlotResources* SlotResourcesOf(ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].resources.get() : nullptr;
}

const SlotResources* SlotResourcesOf(const ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].resources.get() : nullptr;
}

void SetFullCapacityFlag(ModelSlotTable& models) { models.fullCapacityNext = true; }

// Reading the mode also clears the request, so one SetFullCapacityFlag call affects one record at
// most.
RecordMode TakeRecordMode(ModelSlotTable& models) {
  RecordMode mode = models.fullCapacityNext ? RecordMode::FullCapacity : RecordMode::Plain;
  models.fullCapacityNext = false;
  return mode;
}

Messages Model3_Init(ModelSlotTable& models, int slot) {
  // The flag is meant for exactly the record its setter is about to make; never let it outlive
  // this call, or a later plain load would get a full-capacity record.
  RecordMode mode = TakeRecordMode(models);
  if (!SlotInRange(slot)) return SlotRangeMessage(slot);
  // The old model goes first, so it and the new one are not held together. If creation then fails,
  // the slot is left empty rather than with its old model.
  FreeModelSlot(models, slot);
  GiveRecord(models, slot, CreateModelRecord(mode));
  return {};
}

// Takes ownership of the record. A bad slot number destroys it and leaves the table as it was,
// while a null record simply empties the slot. The full-capacity request is not touched here.
Messages InstallModelRecord(ModelSlotTable& models, int slot, std::unique_ptr<ModelRecord> record) {
  if (!SlotInRange(slot)) return SlotRangeMessage(slot);
  FreeModelSlot(models, slot);
  GiveRecord(models, slot, std::move(record));
  return {};
}

void FreeModelSlot(ModelSlotTable& models, int slot) {
  if (!SlotInRange(slot)) return;
  ModelSlot& entry = models.slots[slot];
  const SlotReleaseHook& hook = models.releaseHook;
  // The hook must run before the resets, while the resources it is handed still exist. A slot
  // without resources skips it, so freeing a slot twice does not release twice.
  if (entry.resources && hook.release != nullptr) hook.release(hook.context, slot, *entry.resources);
  entry.resources.reset();
  entry.record.reset();
}

void FreeAllModelSlots(ModelSlotTable& models) {
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) FreeModelSlot(models, slot);
}

bool SetModelPosition(ModelRecord* record, float x, float y, float z) {
  if (record == nullptr) return false;
  record->position = {x, y, z};
  return true;
}

bool SetModelRotation(ModelRecord* record, float a, float b, float c) {
  if (record == nullptr) return false;
  record->rotation = {a, b, c};
  return true;
}

bool SetModelScale(ModelRecord* record, float x, float y, float z) {
  if (record == nullptr) return false;
  record->scale = {x, y, z};
  return true;
}

bool SetModelLighting(ModelRecord* record, int on) {
  if (record == nullptr) return false;
  record->lightingEnabled = on;
  return true;
}

bool SetModelDrawMode(int skinningLevel, ModelRecord* record, int mode) {
  if (record == nullptr) return false;
  // Without vertex blending every path falls back to plain system-memory arrays; large models
  // asking for the shared mesh get the bone-pair batches instead.
  if (skinningLevel == 0) {
    mode = 0;
  } else if (mode == 2 && record->faceCount >= SHARED_MESH_FACE_LIMIT) {
    // A record with exactly SHARED_MESH_FACE_LIMIT faces already switches to mode 3; one face
    // fewer keeps mode 2.
    mode = 3;
  }
  record->drawMode = mode;
  // Set even when the mode stays the same, so each successful call marks a change.
  record->drawModeChanged = 1;
  return true;
}

// True means that the motion really changed. Choosing the current motion again returns false and
// keeps its frame, yet still turns animation on, because the flag is set before that test. A
// motion number outside the record's count changes nothing.
bool SelectModelMotion(ModelRecord* record, int motion) {
  if (record == nullptr || motion < 0 || motion >= record->motionCount) return false;
  record->animated = 1;
  if (motion == record->currentMotion) return false;
  record->currentMotion = motion;
  record->currentFrame = 0;
  return true;
}

bool SetModelPosition(ModelSlotTable& models, int slot, float x, float y, float z) {
  return SetModelPosition(SlotRecord(models, slot), x, y, z);
}

bool SetModelRotation(ModelSlotTable& models, int slot, float a, float b, float c) {
  return SetModelRotation(SlotRecord(models, slot), a, b, c);
}

bool SetModelScale(ModelSlotTable& models, int slot, float x, float y, float z) {
  return SetModelScale(SlotRecord(models, slot), x, y, z);
}

bool SetModelLighting(ModelSlotTable& models, int slot, int on) {
  return SetModelLighting(SlotRecord(models, slot), on);
}

bool SetModelDrawMode(ModelSlotTable& models, int skinningLevel, int slot, int mode) {
  return SetModelDrawMode(skinningLevel, SlotRecord(models, slot), mode);
}

bool SelectModelMotion(ModelSlotTable& models, int slot, int motion) {
  return SelectModelMotion(SlotRecord(models, slot), motion);
}

// A slot without resources gives the zero vector, as does a bone number out of range, so the
// caller cannot tell these from a pivot at the origin.
Vec3 BonePivot(const ModelSlotTable& models, int slot, int bone) {
  const SlotResources* resources = SlotResourcesOf(models, slot);
  if (resources == nullptr) return {};
  return RestPivot(*resources, bone);
}

}  // namespace kq
