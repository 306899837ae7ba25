// Texture loads: the file read once, decoded by its reader, made into a device texture.
#include "app/loading/texture_loading.h"

#include <vector>

#include "app/app_state.h"
#include "base/file_system.h"
#include "formats/library_image.h"
#include "formats/texture_loader.h"
#include "render/device_textures.h"

namespace kq {

// Turns image files into device textures through two routes that differ in the decoder.
// LoadTextureFile decodes by file name and serves LoadTexture, while LoadLibraryTexture decodes
// the bytes alone. Both loaders zero the sizes first and fill them in only after the last step
// that can fail, so a caller never sees a size from a failed load.
bool LoadTextureFile(const FileSystem& files, std::string_view name, TextureImage& out) {
  ClearTextureImage(out);
  if (name.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!files.ReadFile(name, bytes)) return false;
  out = DecodeTextureFile(bytes, name);
  return !out.Empty();
}

bool LoadTexture(const FileSystem* files, GraphicsDevice* device, DeviceHandle& destination,
                 std::string_view fileName, float& width, float& height) {
  width = 0.0f;
  height = 0.0f;
  // This return comes before the release, so the old texture survives an empty name although the
  // sizes are already zero.
  if (fileName.empty()) return false;
  ReleaseDeviceTexture(device, destination);
  if (files == nullptr) return false;

  TextureImage image;
  if (!LoadTextureFile(*files, fileName, image)) return false;
  if (device != nullptr) {
    destination = CreateDeviceTexture(*device, image);
    // A zero handle means no texture was made; returning here keeps the sizes at 0.
    if (destination == 0) return false;
  }
  width = static_cast<float>(image.sourceWidth);
  height = static_cast<float>(image.sourceHeight);
  return true;
}

bool LoadTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, float& width,
                 float& height) {
  return LoadTexture(app.files, app.device, destination, fileName, width, height);
}

bool LoadLibraryTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, int32_t& width,
                        int32_t& height) {
  width = 0;
  height = 0;
  // Unlike LoadTexture, the release comes before the name check, so an empty name also clears the
  // handle.
  ReleaseDeviceTexture(app.device, destination);
  if (fileName.empty() || app.files == nullptr) return false;
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(fileName, bytes)) return false;
  TextureImage image;
  if (!DecodeLibraryImage(bytes, image, true)) return false;
  if (app.device != nullptr) {
    destination = CreateDeviceTexture(*app.device, image);
    if (destination == 0) return false;
  }
  width = image.sourceWidth;
  height = image.sourceHeight;
  return true;
}

}  // namespace kq
