// Device textures: every level of a decoded image in one texture.
#include "render/device_textures.h"

#include <vector>

#include "display/graphics_device.h"

namespace kq {

DeviceHandle CreateDeviceTexture(GraphicsDevice& device, const TextureImage& image) {
  if (image.Empty()) return 0;
  // The readers already stretched and reduced the image by point sampling, so the levels go to
  // the device as they are.
  std::vector<TexturePixels> levels;
  levels.reserve(1 + image.mipLevels.size());
  levels.push_back({image.width, image.height, image.argb.data()});
  for (const TextureLevel& level : image.mipLevels)
    levels.push_back({level.width, level.height, level.argb.data()});
  return device.CreateTexture(levels.data(), static_cast<int>(levels.size()));
}

void ReleaseDeviceTexture(GraphicsDevice* device, DeviceHandle& texture) {
  if (texture != 0 && device != nullptr) device->ReleaseTexture(texture);
  texture = 0;
}

}  // namespace kq
