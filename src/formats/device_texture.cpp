// Load texture: decode by the file's reader, then create the device texture.
#include "formats/device_texture.h"

#include <vector>

#include "app/app_state.h"
#include "display/graphics_device.h"
#include "formats/texture_loader.h"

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

bool LoadTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, float& width,
                 float& height) {
  width = 0.0f;
  height = 0.0f;
  if (fileName.empty()) return false;
  if (destination != 0 && app.device != nullptr) app.device->ReleaseTexture(destination);
  destination = 0;
  if (app.files == nullptr) return false;

  TextureImage image;
  if (!LoadTextureFile(*app.files, fileName, image)) return false;
  if (app.device != nullptr) {
    destination = CreateDeviceTexture(*app.device, image);
    if (destination == 0) return false;
  }
  width = static_cast<float>(image.sourceWidth);
  height = static_cast<float>(image.sourceHeight);
  return true;
}

}  // namespace kq
