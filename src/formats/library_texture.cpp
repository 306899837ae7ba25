// Library-only texture loading for the 2D animations and KQB models.
#include "formats/library_texture.h"

#include <vector>

#include "app/app_state.h"
#include "base/file_system.h"
#include "display/graphics_device.h"
#include "formats/device_texture.h"
#include "formats/library_image.h"

namespace kq {

// The old texture is released first, so every failure leaves a zero handle and zero sizes. Without
// a device the file is still decoded and its size reported, with true returned and the handle 0.
bool LoadLibraryTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, int32_t& width,
                        int32_t& height) {
  width = 0;
  height = 0;
  if (destination != 0 && app.device != nullptr) app.device->ReleaseTexture(destination);
  destination = 0;
  if (fileName.empty() || app.files == nullptr) return false;
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(fileName, bytes)) return false;
  TextureImage image;
  if (!DecodeLibraryImage(bytes, image, true)) return false;
  if (app.device != nullptr) {
    destination = CreateDeviceTexture(*app.device, image);
    if (destination == 0) return false;
  }
  // The file's own size, not the texture's: a 100x60 file reports 100x60 though its texture is
  // 128x64.
  width = image.sourceWidth;
  height = image.sourceHeight;
  return true;
}

}  // namespace kq
