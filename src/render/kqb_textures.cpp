// KQB slot textures: lookup and release.
#include "render/kqb_textures.h"

#include "render/device_textures.h"

namespace kq {

// Both functions check the slot against the table's bounds before indexing, so a bad number reads
// as handle 0 or releases nothing instead of running past the arrays.
DeviceHandle KqbTexture(const KqbTextureTable& table, int slot, int entry) {
  if (slot < 0 || slot >= MAX_KQB_SLOTS || entry < 0 || entry >= MAX_KQB_TEXTURES) return 0;
  return table.textures[slot][entry];
}

void ReleaseKqbTextures(GraphicsDevice* device, KqbTextureTable& table, int slot) {
  if (slot < 0 || slot >= MAX_KQB_SLOTS) return;
  for (DeviceHandle& texture : table.textures[slot]) ReleaseDeviceTexture(device, texture);
}

}  // namespace kq
