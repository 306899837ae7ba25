// Builds KQI image files: the 16-byte header and the pixels as given, so tests can also write
// files whose pixel data is shorter than the header says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kq::testing {

struct KqiImage {
  int32_t unused[2] = {0, 0};  // the two leading words the player does not interpret
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // written as stored, rows from the top (normally width x height)
};

// A KQI image of the given size whose pixels come from `pixel(x, y)`.
template <typename PixelFunction>
KqiImage MakeKqiImage(int32_t width, int32_t height, PixelFunction pixel) {
  KqiImage image;
  image.width = width;
  image.height = height;
  image.argb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.argb.push_back(pixel(x, y));
  }
  return image;
}

// Header, then every pixel as blue, green, red, alpha bytes.
std::vector<uint8_t> WriteKqi(const KqiImage& image);

}  // namespace kq::testing
