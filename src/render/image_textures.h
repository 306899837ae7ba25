// The device textures of the image table's entries, kept by entry beside the table, and the
// texture an image slot shows.
#pragma once

#include "display/device_types.h"
#include "formats/image_table.h"

namespace kq {

class GraphicsDevice;

// Entry i's texture; none when its load failed, the entry is free or the player has no device.
struct ImageTextureTable {
  DeviceHandle textures[MAX_IMAGE_ENTRIES] = {};
};

// The texture a slot shows; 0 when it shows none (or the player has no device).
DeviceHandle ImageSlotTexture(const ImageTable& table, const ImageTextureTable& textures, int slot);

// Sets texture stage 0 to the texture of image slot `image`; -1 (or a slot that shows nothing)
// leaves the stage without a texture. Nothing without a device.
void BindImageTexture(GraphicsDevice* device, const ImageTable& table, const ImageTextureTable& textures,
                      int image);

// Releases the texture of every entry marked in `entries`, in entry order.
void ReleaseImageTextures(GraphicsDevice* device, ImageTextureTable& textures,
                          const bool (&entries)[MAX_IMAGE_ENTRIES]);

}  // namespace kq
