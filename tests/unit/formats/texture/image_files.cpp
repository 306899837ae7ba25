// Image file builders for the texture tests.
#include "image_files.h"

#include <squish.h>
#include <stb/stb_image_write.h>

namespace kq::testing {

namespace {

// Builds image files in memory. BMP and DDS headers are appended field by field in file order
// through the two little-endian helpers, and nothing checks the values, so a test can store a
// header that contradicts its data. PNG, JPEG and TGA pixels are first split into byte channels,
// then stb_image_write hands the encoded file to a callback that fills a vector. The row packers
// and the DXT compressor return pixel data only, which the caller places in a BmpFile or DdsFile.
void AppendU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  AppendU16(out, value & 0xFFFFu);
  AppendU16(out, value >> 16);
}

// Callback for stb_image_write, with the output vector as context. It appends because the library
// may deliver one file in several pieces.
void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Reorders each word into the red, green, blue[, alpha] bytes stb expects: 0x80FF2010 becomes FF
// 20 10 80, or FF 20 10 without alpha.
std::vector<uint8_t> ToRgbBytes(const std::vector<uint32_t>& argb, bool alpha) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : argb) {
    bytes.push_back(static_cast<uint8_t>(p >> 16));
    bytes.push_back(static_cast<uint8_t>(p >> 8));
    bytes.push_back(static_cast<uint8_t>(p));
    if (alpha) bytes.push_back(static_cast<uint8_t>(p >> 24));
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> WriteBmp(const BmpFile& bmp) {
  uint32_t paletteBytes = static_cast<uint32_t>(bmp.palette.size() * 4);
  // Pixels start right after the palette: with 256 colours at 54 + 1024 = 1078.
  uint32_t pixelOffset = 14 + 40 + paletteBytes;
  std::vector<uint8_t> out = {'B', 'M'};
  AppendU32(out, pixelOffset + static_cast<uint32_t>(bmp.pixelData.size()));
  AppendU32(out, 0);
  AppendU32(out, pixelOffset);
  AppendU32(out, 40);
  AppendU32(out, static_cast<uint32_t>(bmp.width));
  // The cast keeps the bits of a negative height, so -3 is stored as 0xFFFFFFFD and reads back as
  // -3, meaning rows from the top.
  AppendU32(out, static_cast<uint32_t>(bmp.height));
  AppendU16(out, 1);
  AppendU16(out, bmp.bitsPerPixel);
  AppendU32(out, bmp.compression);
  AppendU32(out, static_cast<uint32_t>(bmp.pixelData.size()));
  AppendU32(out, 2835);
  AppendU32(out, 2835);
  // Only the count field is overridden; the palette written below keeps its real length, so the
  // two can disagree.
  AppendU32(out, static_cast<uint32_t>(bmp.colourCountField < 0 ? bmp.palette.size() : bmp.colourCountField));
  AppendU32(out, 0);
  for (uint32_t colour : bmp.palette) AppendU32(out, colour & 0x00FFFFFFu);
  out.insert(out.end(), bmp.pixelData.begin(), bmp.pixelData.end());
  return out;
}

std::vector<uint8_t> PackBmpIndexRows(const std::vector<uint8_t>& indices, int width, int height, int bits,
                                      bool topDown) {
  // Rounds the row up to whole 32-bit units: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 = 1
  // unit, so 4 bytes.
  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    int fileRow = topDown ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      size_t bit = static_cast<size_t>(x) * bits;
      uint8_t index = indices[static_cast<size_t>(y) * width + x];
      // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
      // The OR relies on the zeroed buffer, and an index must fit in `bits`, or it spills into its
      // neighbour.
      out[fileRow * stride + bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
    }
  }
  return out;
}

std::vector<uint8_t> PackBmpColourRows(const std::vector<uint32_t>& argb, int width, int height, int bits,
                                       bool topDown) {
  size_t pixelBytes = static_cast<size_t>(bits) / 8;
  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    int fileRow = topDown ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * width + x];
      // Lowest byte first gives blue, green, red; at 24 bits the loop ends before alpha. Padding
      // bytes at the row's end stay 0.
      for (size_t i = 0; i < pixelBytes; ++i)
        out[fileRow * stride + x * pixelBytes + i] = static_cast<uint8_t>(p >> (8 * i));
    }
  }
  return out;
}

std::vector<uint8_t> WriteDds(const DdsFile& dds) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  AppendU32(out, 124);
  AppendU32(out, dds.flags);
  AppendU32(out, dds.height);
  AppendU32(out, dds.width);
  AppendU32(out, 0);  // pitch or linear size: not used by readers that compute it
  AppendU32(out, 0);  // depth
  AppendU32(out, dds.mipCount);
  for (int i = 0; i < 11; ++i) AppendU32(out, 0);
  AppendU32(out, 32);
  AppendU32(out, dds.formatFlags);
  out.insert(out.end(), dds.fourCc, dds.fourCc + 4);
  AppendU32(out, dds.bitCount);
  for (uint32_t mask : dds.masks) AppendU32(out, mask);
  AppendU32(out, 0x1000);  // texture
  AppendU32(out, dds.caps2);
  for (int i = 0; i < 3; ++i) AppendU32(out, 0);
  out.insert(out.end(), dds.data.begin(), dds.data.end());
  return out;
}

std::vector<uint8_t> CompressDxt(const std::vector<uint32_t>& argb, int width, int height, int flags) {
  // Block by block: the whole-image call starts an OpenMP thread team every time.
  size_t blockBytes = (flags & squish::kDxt1) != 0 ? 8 : 16;
  std::vector<uint8_t> blocks;
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4) {
      uint8_t rgba[16 * 4] = {};
      int mask = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          // Pixels past the right or bottom edge keep their mask bit clear, so squish leaves them
          // out of the fit. In an image 5 wide and 4 high, the second block has only its first
          // column, mask 0x1111.
          if (bx + x >= width || by + y >= height) continue;
          uint32_t p = argb[static_cast<size_t>(by + y) * width + bx + x];
          uint8_t* out = rgba + (y * 4 + x) * 4;
          out[0] = static_cast<uint8_t>(p >> 16);
          out[1] = static_cast<uint8_t>(p >> 8);
          out[2] = static_cast<uint8_t>(p);
          out[3] = static_cast<uint8_t>(p >> 24);
          mask |= 1 << (y * 4 + x);
        }
      }
      // An offset is kept rather than a pointer, because the resize may move the storage.
      size_t at = blocks.size();
      blocks.resize(at + blockBytes);
      squish::CompressMasked(rgba, mask, blocks.data() + at, flags);
    }
  }
  return blocks;
}

std::vector<uint8_t> WritePngFile(const std::vector<uint32_t>& argb, int width, int height, bool alpha) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> bytes = ToRgbBytes(argb, alpha);
  int channels = alpha ? 4 : 3;
  stbi_write_png_to_func(AppendToVector, &out, width, height, channels, bytes.data(), width * channels);
  return out;
}

std::vector<uint8_t> WriteJpegFile(const std::vector<uint32_t>& argb, int width, int height, int quality) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> bytes = ToRgbBytes(argb, false);
  stbi_write_jpg_to_func(AppendToVector, &out, width, height, 3, bytes.data(), quality);
  return out;
}

std::vector<uint8_t> WriteTgaFile(const std::vector<uint32_t>& argb, int width, int height, bool alpha,
                                  bool rle) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> bytes = ToRgbBytes(argb, alpha);
  // The run-length switch is a global of the library, so the old value is put back for later
  // writers.
  int previous = stbi_write_tga_with_rle;
  stbi_write_tga_with_rle = rle ? 1 : 0;
  stbi_write_tga_to_func(AppendToVector, &out, width, height, alpha ? 4 : 3, bytes.data());
  stbi_write_tga_with_rle = previous;
  return out;
}

}  // namespace kq::testing
