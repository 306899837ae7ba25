// Builds Photoshop PSD files of the kind the player reads: header, the three length-prefixed
// sections, and the merged image as planes, raw or PackBits-coded row by row as Photoshop writes it.
// Every header field can be set, and PackBits streams can be given by hand for damaged files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kq::testing {

struct PsdImage {
  uint16_t version = 1;
  uint16_t channels = 3;  // stored channel count (the planes below are written as given)
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t depth = 8;
  uint16_t colourMode = 3;  // RGB
  std::vector<uint8_t> colourModeData;
  std::vector<uint8_t> imageResources;
  std::vector<uint8_t> layerAndMask;
  uint16_t compression = 0;                  // 0 raw, 1 PackBits
  std::vector<std::vector<uint8_t>> planes;  // one per channel, width x height samples, rows from the top
  // With compression 1: when not empty, these streams are written instead of coding `planes`.
  std::vector<std::vector<uint8_t>> packedChannels;
};

// Planes for a `width` x `height` image whose channel c at (x, y) is `sample(c, x, y)`.
template <typename SampleFunction>
std::vector<std::vector<uint8_t>> MakePsdPlanes(int channels, uint32_t width, uint32_t height,
                                                SampleFunction sample) {
  std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) planes[static_cast<size_t>(c)].push_back(sample(c, x, y));
    }
  }
  return planes;
}

// PackBits coding of one run of bytes: repeats of three or more become repeat packets, the rest
// literal packets, none longer than 128 bytes.
std::vector<uint8_t> PackBits(std::span<const uint8_t> bytes);

// The whole file. With compression 1 the row byte-count table holds the coded size of each row
// (zeros when the streams are given by hand).
std::vector<uint8_t> WritePsd(const PsdImage& image);

}  // namespace kq::testing
