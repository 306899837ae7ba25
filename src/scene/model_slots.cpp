// The model slot table: initialising and freeing slots, loading a model file by its extension with
// the steps every format shares afterwards, and the placement, lighting, draw-mode and motion setters.
#include "scene/model_slots.h"

#include <cstring>
#include <new>
#include <vector>

#include "animation/motion_playback.h"
#include "app/app_state.h"
#include "app/frame_clock.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "formats/kqp_reader.h"
#include "formats/x_loader.h"
#include "importers/dxf_importer.h"
#include "importers/lwo_importer.h"
#include "importers/mqo_importer.h"
#include "importers/mx_importer.h"
#include "importers/rok_importer.h"
#include "scene/bone_binding.h"
#include "scene/model_indices.h"

namespace kq {
namespace {

bool SlotInRange(int slot) { return slot >= 0 && slot < MAX_MODEL_SLOTS; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The version field of a KQP header: a little-endian 32-bit value after the 3-byte tag. A file too
// short to hold one gives a value that no reader claims, so it loads as an empty model.
int32_t HeaderVersion(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 7) return KQP_VERSION_UNREAD;
  uint32_t value = static_cast<uint32_t>(bytes[3]) | (static_cast<uint32_t>(bytes[4]) << 8) |
                   (static_cast<uint32_t>(bytes[5]) << 16) | (static_cast<uint32_t>(bytes[6]) << 24);
  return static_cast<int32_t>(value);
}

// Runs the loader the extension names; an unknown extension loads nothing.
void LoadByExtension(AppState& app, int slot, std::string_view fileName, int32_t version) {
  std::string_view extension = FileExtension(fileName);
  if (EqualsIgnoringCase(extension, "dxf")) {
    ImportDxf(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "lwo")) {
    ImportLwo(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "mqo")) {
    ImportMqo(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "mx")) {
    ImportMx(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "rok")) {
    ImportRok(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "x")) {
    LoadXModel(app, slot, fileName);
  } else if (EqualsIgnoringCase(extension, "kqp")) {
    ReadKqp(app, slot, version, fileName);
  }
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

void Model3_Init(AppState& app, int slot) {
  ModelSlotTable& table = *app.models;
  // The flag is meant for exactly the record its setter is about to make; never let it outlive
  // this call, or a later plain load would get a full-capacity record.
  RecordMode mode = table.fullCapacityNext ? RecordMode::FullCapacity : RecordMode::Plain;
  table.fullCapacityNext = false;
  if (!SlotInRange(slot)) {
    ShowMessage(app, FormatMessage("Model3_Init(%d) 最大数を超えました。", slot));
    return;
  }
  FreeModelSlot(app, slot);
  std::unique_ptr<ModelRecord> record = CreateModelRecord(mode);
  if (!record) return;
  std::unique_ptr<SlotResources> resources(new (std::nothrow) SlotResources());
  if (!resources) return;
  record->slotIndex = slot;
  table.slots[slot].record = std::move(record);
  table.slots[slot].resources = std::move(resources);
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

bool LoadModelFile(AppState& app, int slot, std::string_view fileName) {
  if (fileName.empty()) {
    ShowMessage(app, "ファイル名が指定されていません。");
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(fileName, bytes)) {
    std::string name = Cp932ToUtf8(fileName);
    ShowMessage(app, FormatMessage("%s を開くことができませんでした。", name.c_str()));
    if (SlotRecord(app, slot) != nullptr) FreeModelSlot(app, slot);
    return false;
  }
  int32_t version = HeaderVersion(bytes);
  bytes = {};
  ModelRecord* record = SlotRecord(app, slot);
  if (record == nullptr) {
    ShowMessage(app, "Model3 初期化されていません。");
    return false;
  }
  int target = record->slotIndex;
  LoadByExtension(app, target, fileName, version);

  // The loader replaced the record; what follows works on whatever the slot now holds.
  BuildRestMatrices(app);
  ModelSlot& entry = app.models->slots[target];
  if (entry.record) {
    ClampModelIndices(*entry.record);
    if (entry.resources) BindVerticesToBones(*entry.record, *entry.resources, app.models->bindingScratch);
    entry.record->slotIndex = target;
  }
  RestartFrameClock(app.frame, *app.clock);
  return true;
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

std::string_view FileExtension(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return path.substr(dot + 1);
}

}  // namespace kq
