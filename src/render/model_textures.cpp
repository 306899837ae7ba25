// Model slot textures: lookup by entry and release.
#include "render/model_textures.h"

#include "render/device_textures.h"

namespace kq {

// Maps a texture entry index to the slot's device handle, reading 0 outside the array, and passes
// a slot's handles to the release call, ignoring slot numbers outside the table.
DeviceHandle TextureOfEntry(const ModelSlotTextures& textures, int32_t textureIndex) {
  return textureIndex >= 0 && textureIndex < MAX_TEXTURES ? textures.textures[textureIndex] : 0;
}

void ReleaseModelTextures(GraphicsDevice* device, ModelTextureTable& table, int slot) {
  if (slot < 0 || slot >= MAX_MODEL_SLOTS) return;
  for (DeviceHandle& texture : table.slots[slot].textures) ReleaseDeviceTexture(device, texture);
}

}  // namespace kq
