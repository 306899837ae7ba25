// Import loading: the importer's record into the slot, then what each format needs around it —
// normals, textures, MX's material images, and the clock restart of DXF and ROK.
#include "app/loading/import_loading.h"

#include <utility>

#include "app/app_state.h"
#include "app/frame_clock.h"
#include "app/loading/image_loading.h"
#include "app/loading/model_texture_loading.h"
#include "app/show_message.h"
#include "formats/image_slots.h"
#include "formats/image_table.h"
#include "importers/dxf_importer.h"
#include "importers/lwo_importer.h"
#include "importers/mqo_importer.h"
#include "importers/mx_importer.h"
#include "importers/rok_importer.h"
#include "scene/model_normals.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

enum class AfterImport : uint8_t { Nothing, Normals };

// Puts the importer's record into the slot, as Model3_Init did with the full-capacity flag set (the
// flag is spent); the slot's record when the file was read, else null.
ModelRecord* Install(AppState& app, int slot, std::unique_ptr<ModelRecord> record, bool read) {
  TakeRecordMode(*app.models);
  for (const Message& message : InstallModelRecord(*app.models, slot, std::move(record))) {
    ShowMessage(app, message.text);
  }
  ModelRecord* installed = SlotRecord(*app.models, slot);
  return read ? installed : nullptr;
}

void LoadTextures(AppState& app, int slot, const std::vector<ImportTexture>& textures) {
  for (const ImportTexture& texture : textures) LoadModelTexture(app, slot, texture.index, texture.fileName);
}

bool Finish(AppState& app, int slot, ImportResult result, AfterImport after) {
  ModelRecord* record = Install(app, slot, std::move(result.record), result.read);
  if (record == nullptr) return false;
  if (after == AfterImport::Normals) ComputeNormals(*record);
  LoadTextures(app, slot, result.textures);
  return true;
}

}  // namespace

bool ImportMqo(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  return Finish(app, slot, ReadMqo(bytes, fileName), AfterImport::Normals);
}

bool ImportLwo(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  return Finish(app, slot, ReadLwo(bytes, fileName), AfterImport::Normals);
}

bool ImportDxf(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  if (!Finish(app, slot, ReadDxf(bytes, fileName), AfterImport::Normals)) return false;
  RestartFrameClock(app.frame, *app.clock);
  return true;
}

bool ImportRok(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  if (!Finish(app, slot, ReadRok(bytes, fileName), AfterImport::Nothing)) return false;
  RestartFrameClock(app.frame, *app.clock);
  return true;
}

void ImportMx(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  MxReadResult read = ReadMx(bytes, fileName);
  ModelRecord* record = Install(app, slot, std::move(read.record), read.read);
  if (record == nullptr) return;
  // Each image's size in its slot is the size its material's texture coordinates are divided by.
  for (const MxImageLoad& image : read.images) {
    if (image.imageSlot >= MAX_IMAGE_SLOTS) break;
    LoadImageSlot(app, image.imageSlot, image.fileName);
    MxTextureSize& size = read.sizes[image.material];
    ImageSlotSize(*app.images, image.imageSlot, size.width, size.height);
  }
  LoadTextures(app, slot, FinishMx(*record, read.file, read.sizes));
}

}  // namespace kq
