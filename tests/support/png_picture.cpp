// PNG frames read with libpng's simplified interface.
#include "support/png_picture.h"

#include <png.h>

#include <cstring>

namespace kq::testing {

bool ReadRgbPng(const std::string& path, RgbPicture& picture) {
  png_image image;
  // libpng needs the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Chosen before sizing, since PNG_IMAGE_SIZE depends on it: 4 x 2 pixels give 24 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // Stride 0 packs the rows without padding, as RgbPicture::At expects.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace kq::testing
