// The device textures of the KQB slots, by slot and texture entry, and their release.
#pragma once

#include "display/device_types.h"
#include "formats/kqb_model.h"

namespace kq {

class GraphicsDevice;

struct KqbTextureTable {
  DeviceHandle textures[MAX_KQB_SLOTS][MAX_KQB_TEXTURES] = {};
};

// Texture entry `entry` of KQB slot `slot`; 0 for numbers outside the table.
DeviceHandle KqbTexture(const KqbTextureTable& table, int slot, int entry);

// Releases every texture of KQB slot `slot` in entry order.
void ReleaseKqbTextures(GraphicsDevice* device, KqbTextureTable& table, int slot);

}  // namespace kq
