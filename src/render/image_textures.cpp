// Image-entry textures: lookup by slot, binding for 2D drawing, release.
#include "render/image_textures.h"

#include "display/graphics_device.h"
#include "formats/image_slots.h"
#include "render/device_textures.h"

namespace kq {

// Reaches an image's device texture through the image table: ImageSlotEntry turns the slot into an
// entry index, which is used only when an entry came back.
DeviceHandle ImageSlotTexture(const ImageTable& table, const ImageTextureTable& textures, int slot) {
  int index = -1;
  return ImageSlotEntry(table, slot, &index) != nullptr ? textures.textures[index] : 0;
}

void BindImageTexture(GraphicsDevice* device, const ImageTable& table, const ImageTextureTable& textures,
                      int image) {
  if (device == nullptr) return;
  // A handle of 0 is set as well, so an earlier draw's texture does not stay bound.
  device->SetTexture(ImageSlotTexture(table, textures, image));
}

void ReleaseImageTextures(GraphicsDevice* device, ImageTextureTable& textures,
                          const bool (&entries)[MAX_IMAGE_ENTRIES]) {
  for (int i = 0; i < MAX_IMAGE_ENTRIES; ++i) {
    // The handle is zeroed too, so releasing an entry twice is harmless.
    if (entries[i]) ReleaseDeviceTexture(device, textures.textures[i]);
  }
}

}  // namespace kq
