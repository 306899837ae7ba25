// The model slot table: initialising and freeing slots, taking in a record a reader made, and the
// placement, lighting, draw-mode and motion setters.
#include "scene/model_slots.h"

#include <new>
#include <utility>

#include "app/app_state.h"
#include "app/show_message.h"
#include "scene/bone_binding.h"

namespace kq {
namespace {

bool SlotInRange(int slot) { return slot >= 0 && slot < MAX_MODEL_SLOTS; }

// Puts `record` with fresh resources into the freed slot; without either the slot stays empty.
void GiveRecord(AppState& app, int slot, std::unique_ptr<ModelRecord> record) {
  if (!record) return;
  std::unique_ptr<SlotResources> resources(new (std::nothrow) SlotResources());
  if (!resources) return;
  record->slotIndex = slot;
  ModelSlot& entry = app.models->slots[slot];
  entry.record = std::move(record);
  entry.resources = std::move(resources);
}

}  // namespace

ModelRecord* SlotRecord(AppState& app, int slot) { return SlotRecord(*app.models, slot); }

const ModelRecord* SlotRecord(const AppState& app, int slot) { return SlotRecord(*app.models, slot); }

ModelRecord* SlotRecord(ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].record.get() : nullptr;
}

const ModelRecord* SlotRecord(const ModelSlotTable& models, int slot) {
  return SlotInRange(slot) ? models.slots[slot].record.get() : nullptr;
}

SlotResources* SlotResourcesOf(AppState& app, int slot) {
  return SlotInRange(slot) ? app.models->slots[slot].resources.get() : nullptr;
}

const SlotResources* SlotResourcesOf(const AppState& app, int slot) {
  return SlotInRange(slot) ? app.models->slots[slot].resources.get() : nullptr;
}

void SetFullCapacityFlag(AppState& app) { app.models->fullCapacityNext = true; }

RecordMode TakeRecordMode(AppState& app) {
  ModelSlotTable& table = *app.models;
  RecordMode mode = table.fullCapacityNext ? RecordMode::FullCapacity : RecordMode::Plain;
  table.fullCapacityNext = false;
  return mode;
}

void Model3_Init(AppState& app, int slot) {
  // The flag is meant for exactly the record its setter is about to make; never let it outlive
  // this call, or a later plain load would get a full-capacity record.
  RecordMode mode = TakeRecordMode(app);
  if (!SlotInRange(slot)) {
    ShowMessage(app, FormatMessage("Model3_Init(%d) 最大数を超えました。", slot));
    return;
  }
  FreeModelSlot(app, slot);
  GiveRecord(app, slot, CreateModelRecord(mode));
}

void InstallModelRecord(AppState& app, int slot, std::unique_ptr<ModelRecord> record) {
  if (!SlotInRange(slot)) {
    ShowMessage(app, FormatMessage("Model3_Init(%d) 最大数を超えました。", slot));
    return;
  }
  FreeModelSlot(app, slot);
  GiveRecord(app, slot, std::move(record));
}

void FreeModelSlot(AppState& app, int slot) {
  if (!SlotInRange(slot)) return;
  ModelSlot& entry = app.models->slots[slot];
  if (entry.resources) ReleaseSlotResources(app, *entry.resources);
  entry.resources.reset();
  entry.record.reset();
}

void FreeAllModelSlots(AppState& app) {
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) FreeModelSlot(app, slot);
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

bool SetModelDrawMode(const AppState& app, ModelRecord* record, int mode) {
  if (record == nullptr) return false;
  // Without vertex blending every path falls back to plain system-memory arrays; large models
  // asking for the shared mesh get the bone-pair batches instead.
  if (app.skinningLevel == 0) {
    mode = 0;
  } else if (mode == 2 && record->faceCount >= SHARED_MESH_FACE_LIMIT) {
    mode = 3;
  }
  record->drawMode = mode;
  record->drawModeChanged = 1;
  return true;
}

bool SelectModelMotion(ModelRecord* record, int motion) {
  if (record == nullptr || motion < 0 || motion >= record->motionCount) return false;
  record->animated = 1;
  if (motion == record->currentMotion) return false;
  record->currentMotion = motion;
  record->currentFrame = 0;
  return true;
}

bool SetModelPosition(AppState& app, int slot, float x, float y, float z) {
  return SetModelPosition(SlotRecord(app, slot), x, y, z);
}

bool SetModelRotation(AppState& app, int slot, float a, float b, float c) {
  return SetModelRotation(SlotRecord(app, slot), a, b, c);
}

bool SetModelScale(AppState& app, int slot, float x, float y, float z) {
  return SetModelScale(SlotRecord(app, slot), x, y, z);
}

bool SetModelLighting(AppState& app, int slot, int on) { return SetModelLighting(SlotRecord(app, slot), on); }

bool SetModelDrawMode(AppState& app, int slot, int mode) {
  return SetModelDrawMode(app, SlotRecord(app, slot), mode);
}

bool SelectModelMotion(AppState& app, int slot, int motion) {
  return SelectModelMotion(SlotRecord(app, slot), motion);
}

Vec3 BonePivot(const AppState& app, int slot, int bone) {
  const SlotResources* resources = SlotResourcesOf(app, slot);
  if (resources == nullptr) return {};
  return RestPivot(*resources, bone);
}

}  // namespace kq
