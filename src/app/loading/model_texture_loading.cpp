// Model textures: the load-texture operation into a slot's handles, sizes into the record.
#include "app/loading/model_texture_loading.h"

#include "app/app_state.h"
#include "app/loading/texture_loading.h"
#include "render/model_textures.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// Connects a model slot's texture entries with the device handles held for the same slot and
// index. Loading writes the handle and the record's size together, and the query later reads one
// or the other, depending on whether there is a device. The index check here guards both arrays in
// both functions.
bool IsTextureIndex(int index) { return index >= 0 && index < MAX_TEXTURES; }

}  // namespace

void LoadModelTexture(AppState& app, int slot, int textureIndex, std::string_view fileName) {
  ModelRecord* record = SlotRecord(*app.models, slot);
  SlotResources* resources = SlotResourcesOf(*app.models, slot);
  // An empty name returns here, so the entry keeps its earlier size and handle.
  if (record == nullptr || resources == nullptr || !IsTextureIndex(textureIndex) || fileName.empty()) return;
  float width = 0.0f;
  float height = 0.0f;
  LoadTexture(app, app.modelTextures->slots[slot].textures[textureIndex], fileName, width, height);
  TextureEntry& entry = record->textures[textureIndex];
  // The result of LoadTexture is not needed: it zeroes both sizes before trying, so a failure
  // stores 0 x 0. The float detour is exact up to 16777216.
  entry.width = static_cast<int32_t>(width);
  entry.height = static_cast<int32_t>(height);
}

bool ModelTextureLoaded(const AppState& app, int slot, int textureIndex) {
  const ModelRecord* record = SlotRecord(*app.models, slot);
  const SlotResources* resources = SlotResourcesOf(*app.models, slot);
  if (record == nullptr || resources == nullptr || !IsTextureIndex(textureIndex)) return false;
  if (app.device != nullptr) return app.modelTextures->slots[slot].textures[textureIndex] != 0;
  // A failed load stores (0, 0), and every decoded image is at least 1 x 1.
  const TextureEntry& entry = record->textures[textureIndex];
  return entry.width > 0 && entry.height > 0;
}

}  // namespace kq
