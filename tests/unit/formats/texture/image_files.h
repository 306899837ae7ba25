// Small builders of BMP, DDS, PNG, JPEG and TGA files for the texture tests: BMP and DDS written
// field by field (so damaged variants are easy), PNG, JPEG and TGA through stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

namespace kq::testing {

struct BmpFile {
  int32_t width = 0;
  int32_t height = 0;  // negative: rows from the top
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;        // 0 plain, 1 RLE8, 2 RLE4
  std::vector<uint32_t> palette;   // A, R, G, B words, stored as blue, green, red, 0
  int64_t colourCountField = -1;   // the header's colour count; -1: the palette's size
  std::vector<uint8_t> pixelData;  // exactly as stored after the palette
};

// 14-byte file header, 40-byte info header, palette, pixel data.
std::vector<uint8_t> WriteBmp(const BmpFile& bmp);

// Plain rows of palette indices (1, 4 or 8 bits), padded to 32 bits, in file order
// (bottom row first unless `topDown`). `indices` holds width x height, rows from the top.
std::vector<uint8_t> PackBmpIndexRows(const std::vector<uint8_t>& indices, int width, int height, int bits,
                                      bool topDown);

// Plain 24- or 32-bit rows (blue, green, red[, alpha]) from A, R, G, B words, rows from the top.
std::vector<uint8_t> PackBmpColourRows(const std::vector<uint32_t>& argb, int width, int height, int bits,
                                       bool topDown);

struct DdsFile {
  uint32_t flags = 0x1007;  // caps, height, width, pixel format
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipCount = 0;
  uint32_t formatFlags = 0;
  char fourCc[4] = {0, 0, 0, 0};
  uint32_t bitCount = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint32_t caps2 = 0;
  std::vector<uint8_t> data;  // every level, largest first
};

std::vector<uint8_t> WriteDds(const DdsFile& dds);

// DXT blocks of A, R, G, B pixels (rows from the top) through libsquish; `flags` a squish variant.
std::vector<uint8_t> CompressDxt(const std::vector<uint32_t>& argb, int width, int height, int flags);

// Files of A, R, G, B pixels (rows from the top) written by stb_image_write: with `alpha` four
// channels, else three.
std::vector<uint8_t> WritePngFile(const std::vector<uint32_t>& argb, int width, int height, bool alpha);
std::vector<uint8_t> WriteJpegFile(const std::vector<uint32_t>& argb, int width, int height, int quality);
std::vector<uint8_t> WriteTgaFile(const std::vector<uint32_t>& argb, int width, int height, bool alpha,
                                  bool rle);

}  // namespace kq::testing
