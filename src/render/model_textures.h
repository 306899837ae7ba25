// The device textures of the model slots, one per texture entry of a slot's record, and their
// release.
#pragma once

#include "display/device_types.h"
#include "formats/model_record.h"
#include "scene/model_slots.h"

namespace kq {

class GraphicsDevice;

struct ModelSlotTextures {
  DeviceHandle textures[MAX_TEXTURES] = {};  // one per TextureEntry
};

struct ModelTextureTable {
  ModelSlotTextures slots[MAX_MODEL_SLOTS];
};

// Texture entry `textureIndex`'s texture; 0 for an index outside 0..127.
DeviceHandle TextureOfEntry(const ModelSlotTextures& textures, int32_t textureIndex);

// Releases every texture of model slot `slot` in entry order; nothing for numbers outside 0..63.
void ReleaseModelTextures(GraphicsDevice* device, ModelTextureTable& table, int slot);

}  // namespace kq
