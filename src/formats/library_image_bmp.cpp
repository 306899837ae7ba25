// BMP files. Palette images (1, 4 and 8 bits a pixel, plain or run-length coded) are decoded here so
// that indices beyond the stored palette read as opaque black; the other depths go to stb_image.
#include <array>
#include <vector>

#include "formats/library_image_decoders.h"

namespace kq {

namespace {

enum : uint32_t { BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2 };

constexpr size_t BMP_FILE_HEADER_SIZE = 14;

// Reads little-endian fields at fixed offsets; bytes past the end read as 0 (callers check sizes).
uint32_t FieldU32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    size_t index = at + static_cast<size_t>(i);
    value = (value << 8) | (index < bytes.size() ? bytes[index] : 0u);
  }
  return value;
}

uint16_t FieldU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(FieldU32(bytes, at) & 0xFFFFu);
}

uint8_t ByteAt(std::span<const uint8_t> bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }

struct BmpHeader {
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored from the top
  uint32_t bitsPerPixel = 0;
  uint32_t compression = BMP_RGB;
  uint32_t colourCount = 0;  // palette entries stored
  size_t paletteOffset = 0;
  size_t paletteEntrySize = 4;
  size_t pixelOffset = 0;
};

bool ReadBmpHeader(std::span<const uint8_t> bytes, BmpHeader& header) {
  if (bytes.size() < BMP_FILE_HEADER_SIZE + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  header.pixelOffset = FieldU32(bytes, 10);
  uint32_t infoSize = FieldU32(bytes, 14);
  uint32_t colourCount = 0;
  if (infoSize == 12) {
    header.width = FieldU16(bytes, 18);
    header.height = FieldU16(bytes, 20);
    header.bitsPerPixel = FieldU16(bytes, 24);
    header.paletteEntrySize = 3;
  } else if (infoSize >= 40 && infoSize <= 124) {
    if (bytes.size() < BMP_FILE_HEADER_SIZE + 40) return false;
    header.width = static_cast<int32_t>(FieldU32(bytes, 18));
    header.height = static_cast<int32_t>(FieldU32(bytes, 22));
    header.bitsPerPixel = FieldU16(bytes, 28);
    header.compression = FieldU32(bytes, 30);
    colourCount = FieldU32(bytes, 46);
    // The OS/2 2.x header numbers its compressions differently beyond run-length coding.
    if (infoSize == 64 && header.compression > BMP_RLE4) return false;
  } else {
    return false;
  }
  header.paletteOffset = BMP_FILE_HEADER_SIZE + infoSize;
  if (header.bitsPerPixel <= 8) {
    uint32_t full = 1u << header.bitsPerPixel;
    header.colourCount = colourCount == 0 || colourCount > full ? full : colourCount;
  }
  return true;
}

bool DecodedHere(const BmpHeader& header) {
  uint32_t bits = header.bitsPerPixel;
  return header.compression == BMP_RLE8 || header.compression == BMP_RLE4 ||
         (header.compression == BMP_RGB && (bits == 1 || bits == 4 || bits == 8));
}

// Palette indices of the image, rows in file order; pixels a run-length stream skips keep index 0.
class IndexImage {
 public:
  IndexImage(int width, int height)
      : width_(width),
        height_(height),
        indices_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

  void Put(int64_t x, int64_t row, uint8_t index) {
    if (x < 0 || x >= width_ || row < 0 || row >= height_) return;
    indices_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = index;
  }
  int64_t Width() const { return width_; }
  uint8_t At(int x, int row) const {
    return indices_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> indices_;
};

void ReadPlainRows(std::span<const uint8_t> bytes, const BmpHeader& header, int width, int height,
                   IndexImage& image) {
  size_t bits = header.bitsPerPixel;
  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  for (int row = 0; row < height; ++row) {
    size_t rowStart = header.pixelOffset + static_cast<size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      size_t bit = static_cast<size_t>(x) * bits;
      uint8_t byte = ByteAt(bytes, rowStart + bit / 8);
      unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
      image.Put(x, row, static_cast<uint8_t>((byte >> shift) & ((1u << bits) - 1)));
    }
  }
}

// Run-length coded rows (RLE8, or RLE4 with two pixels a byte, high nibble first): pairs of count
// and value, or an escape: end of line, end of image, a jump, or a literal run padded to 16 bits.
void ReadRunLengthRows(std::span<const uint8_t> bytes, const BmpHeader& header, int height,
                       IndexImage& image) {
  bool fourBit = header.compression == BMP_RLE4;
  auto pixelOf = [fourBit](uint8_t byte, size_t i) -> uint8_t {
    if (!fourBit) return byte;
    return static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
  };
  size_t pos = header.pixelOffset;
  int64_t x = 0;
  int64_t row = 0;
  while (pos + 1 < bytes.size() && row < height) {
    uint8_t count = bytes[pos];
    uint8_t value = bytes[pos + 1];
    pos += 2;
    if (count > 0) {
      // Only the pixels inside the row are visited: a stream of long runs past the width would
      // otherwise cost 255 steps for every two bytes.
      for (size_t i = 0; i < count && x + static_cast<int64_t>(i) < image.Width(); ++i) {
        image.Put(x + static_cast<int64_t>(i), row, pixelOf(value, i));
      }
      x += count;
      continue;
    }
    if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (pos + 1 >= bytes.size()) break;
      x += bytes[pos];
      row += bytes[pos + 1];
      pos += 2;
    } else {
      size_t length = fourBit ? (size_t{value} + 1) / 2 : value;
      for (size_t i = 0; i < value; ++i) {
        size_t at = pos + (fourBit ? i / 2 : i);
        if (at >= bytes.size()) break;
        if (x < image.Width()) image.Put(x, row, pixelOf(bytes[at], i));
        ++x;
      }
      pos += length + (length & 1);
    }
  }
}

bool DecodePaletteBmp(std::span<const uint8_t> bytes, const BmpHeader& header, TextureLevel& out) {
  if (header.compression == BMP_RLE8 && header.bitsPerPixel != 8) return false;
  if (header.compression == BMP_RLE4 && header.bitsPerPixel != 4) return false;
  int64_t rows = header.height < 0 ? -header.height : header.height;
  if (!TextureSidesAcceptable(header.width, rows)) return false;
  size_t paletteEnd = header.paletteOffset + size_t{header.colourCount} * header.paletteEntrySize;
  if (paletteEnd > bytes.size() || header.pixelOffset >= bytes.size()) return false;
  // Uncompressed rows must all be there: a short file claiming a large image is refused before the
  // image is made.
  if (header.compression == BMP_RGB) {
    size_t stride = (static_cast<size_t>(header.width) * header.bitsPerPixel + 31) / 32 * 4;
    if (bytes.size() - header.pixelOffset < stride * static_cast<size_t>(rows)) return false;
  }

  // Entries the file does not store stay opaque black.
  std::array<uint32_t, 256> palette;
  palette.fill(PackArgb(0xFF, 0, 0, 0));
  for (uint32_t i = 0; i < header.colourCount; ++i) {
    const uint8_t* entry = bytes.data() + header.paletteOffset + i * header.paletteEntrySize;
    palette[i] = PackArgb(0xFF, entry[2], entry[1], entry[0]);
  }

  int width = static_cast<int>(header.width);
  int height = static_cast<int>(rows);
  IndexImage indices(width, height);
  if (header.compression == BMP_RGB) {
    ReadPlainRows(bytes, header, width, height, indices);
  } else {
    ReadRunLengthRows(bytes, header, height, indices);
  }
  bool bottomUp = header.height > 0;
  out.width = width;
  out.height = height;
  out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    int fileRow = bottomUp ? height - 1 - y : y;
    uint32_t* row = out.argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) row[x] = palette[indices.At(x, fileRow)];
  }
  return true;
}

}  // namespace

bool DecodeBmpImage(std::span<const uint8_t> bytes, TextureLevel& out) {
  out = TextureLevel{};
  BmpHeader header;
  if (!ReadBmpHeader(bytes, header)) return false;
  if (!DecodedHere(header)) return DecodeStbImage(bytes, out);
  if (!DecodePaletteBmp(bytes, header, out)) {
    out = TextureLevel{};
    return false;
  }
  return true;
}

}  // namespace kq
