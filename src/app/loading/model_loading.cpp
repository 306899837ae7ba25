// The load-model-file operation: one read through the content file system, the loader of the
// file's extension, then the steps every format shares on whatever the slot then holds.
#include "app/loading/model_loading.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame_clock.h"
#include "app/loading/import_loading.h"
#include "app/loading/kqp_loading.h"
#include "app/loading/x_loading.h"
#include "app/show_message.h"
#include "base/ascii_case.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "formats/model_indices.h"
#include "scene/bone_binding.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// Runs the loader the extension names on the file's bytes; an unknown extension loads nothing.
void LoadByExtension(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  std::string_view extension = FileExtension(fileName);
  if (EqualsIgnoringCase(extension, "dxf")) {
    ImportDxf(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "lwo")) {
    ImportLwo(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "mqo")) {
    ImportMqo(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "mx")) {
    ImportMx(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "rok")) {
    ImportRok(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "x")) {
    LoadXModel(app, slot, fileName, bytes);
  } else if (EqualsIgnoringCase(extension, "kqp")) {
    LoadKqpModel(app, slot, fileName, bytes);
  }
}

}  // namespace

bool LoadModelFile(AppState& app, int slot, std::string_view fileName) {
  if (fileName.empty()) {
    ShowMessage(app, "ファイル名が指定されていません。");
    return false;
  }
  std::vector<uint8_t>& bytes = app.modelFileBytes;
  if (!app.files->ReadFile(fileName, bytes)) {
    std::string name = Cp932ToUtf8(fileName);
    ShowMessage(app, FormatMessage("%s を開くことができませんでした。", name.c_str()));
    if (SlotRecord(*app.models, slot) != nullptr) FreeModelSlot(*app.models, slot);
    return false;
  }
  ModelRecord* record = SlotRecord(*app.models, slot);
  if (record == nullptr) {
    ShowMessage(app, "Model3 初期化されていません。");
    return false;
  }
  int target = record->slotIndex;
  LoadByExtension(app, target, fileName, bytes);

  // The loader replaced the record; what follows works on whatever the slot now holds. Only this
  // slot's rest matrices are rebuilt: no other slot's bones changed, and every frame rebuilds all.
  ModelSlot& entry = app.models->slots[target];
  if (entry.record) {
    if (entry.resources) BuildSlotRestMatrices(*entry.record, *entry.resources);
    ClampModelIndices(*entry.record);
    if (entry.resources) BindVerticesToBones(*entry.record, *entry.resources);
    entry.record->slotIndex = target;
  }
  RestartFrameClock(app.frame, *app.clock);
  // A model file is a few megabytes at most; the memory of an unusually large one is given back.
  constexpr size_t KEPT_FILE_BYTES = 16u << 20;
  if (bytes.capacity() > KEPT_FILE_BYTES) std::vector<uint8_t>().swap(bytes);
  return true;
}

std::string_view FileExtension(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return path.substr(dot + 1);
}

}  // namespace kq
