// Reading the PNG frames the player writes, as RGB rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// False when the file is missing or not a PNG.
bool ReadRgbPng(const std::string& path, RgbPicture& picture);

}  // namespace kq::testing
