// PSD subset: header, three skipped sections, then the merged image stored planar, channel after
// channel, raw or as one PackBits stream per channel. Big-endian throughout.
#include "formats/psd_reader.h"

#include <algorithm>
#include <cstring>

#include "base/binary_reader.h"

namespace kq {

namespace {

constexpr int PSD_DECODED_CHANNELS = 4;
// Bit position of channels 0..3 (red, green, blue, alpha) in a packed A, R, G, B word.
constexpr int CHANNEL_SHIFT[PSD_DECODED_CHANNELS] = {16, 8, 0, 24};

bool ReadU16Be(BinaryReader& reader, uint16_t& out) {
  uint8_t b[2];
  if (!reader.ReadBytes(b, 2)) return false;
  out = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return true;
}

bool ReadU32Be(BinaryReader& reader, uint32_t& out) {
  uint8_t b[4];
  if (!reader.ReadBytes(b, 4)) return false;
  out = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
  return true;
}

// Writes one channel's samples, in file order, into the texture rows at the channel's bit position.
class ChannelWriter {
 public:
  ChannelWriter(uint32_t* texels, int textureWidth, uint32_t width, uint32_t height, int shift)
      : texels_(texels),
        textureWidth_(static_cast<size_t>(textureWidth)),
        width_(width),
        remaining_(size_t{width} * height),
        shift_(shift) {}

  size_t Remaining() const { return remaining_; }
  // The caller keeps within Remaining().
  void Put(uint8_t sample) {
    texels_[rowStart_ + x_] |= uint32_t{sample} << shift_;
    if (++x_ == width_) {
      x_ = 0;
      rowStart_ += textureWidth_;
    }
    --remaining_;
  }

 private:
  uint32_t* texels_;
  size_t textureWidth_;
  uint32_t width_;
  size_t remaining_;
  int shift_;
  uint32_t x_ = 0;
  size_t rowStart_ = 0;
};

bool ReadRawChannel(BinaryReader& reader, std::span<const uint8_t> bytes, ChannelWriter& writer) {
  size_t count = writer.Remaining();
  size_t start = reader.Position();
  if (!reader.Skip(count)) return false;
  for (size_t i = 0; i < count; ++i) writer.Put(bytes[start + i]);
  return true;
}

// One channel as a PackBits stream. A run that goes past the channel's end is cut there; the next
// channel starts after the whole run's bytes. A stream that ends early refuses the file.
bool ReadPackBitsChannel(BinaryReader& reader, std::span<const uint8_t> bytes, ChannelWriter& writer) {
  while (writer.Remaining() > 0) {
    uint8_t header = 0;
    if (!reader.ReadU8(header)) return false;
    if (header < 128) {
      size_t literal = size_t{header} + 1;
      size_t start = reader.Position();
      if (!reader.Skip(literal)) return false;
      size_t kept = std::min(literal, writer.Remaining());
      for (size_t i = 0; i < kept; ++i) writer.Put(bytes[start + i]);
    } else if (header > 128) {
      uint8_t value = 0;
      if (!reader.ReadU8(value)) return false;
      size_t kept = std::min(size_t{257} - header, writer.Remaining());
      for (size_t i = 0; i < kept; ++i) writer.Put(value);
    }
  }
  return true;
}

}  // namespace

bool DecodePsd(std::span<const uint8_t> bytes, TextureImage& out) {
  ClearTextureImage(out);
  BinaryReader reader(bytes);
  char signature[4];
  uint16_t version = 0;
  uint16_t channels = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint16_t depth = 0;
  uint16_t mode = 0;
  if (!reader.ReadBytes(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0) return false;
  if (!ReadU16Be(reader, version) || version != 1 || !reader.Skip(6)) return false;
  if (!ReadU16Be(reader, channels) || channels > PSD_MAX_CHANNELS) return false;
  if (!ReadU32Be(reader, height) || !ReadU32Be(reader, width)) return false;
  if (width < 1 || height < 1 || width > MAX_TEXTURE_SIDE || height > MAX_TEXTURE_SIDE) return false;
  if (!ReadU16Be(reader, depth) || depth != 8 || !ReadU16Be(reader, mode) || mode != 3) return false;
  for (int section = 0; section < 3; ++section) {
    uint32_t length = 0;
    if (!ReadU32Be(reader, length) || !reader.Skip(length)) return false;
  }
  uint16_t compression = 0;
  if (!ReadU16Be(reader, compression) || compression > 1) return false;

  int decoded = std::min<int>(channels, PSD_DECODED_CHANNELS);
  size_t samples = size_t{width} * size_t{height};
  if (compression == 1) {
    if (!reader.Skip(size_t{channels} * height * 2)) return false;
    // Each PackBits packet yields at most 128 samples from at least 2 bytes: refuse before
    // allocating when the file cannot hold the channels it claims.
    if (reader.Remaining() / 2 < static_cast<size_t>(decoded) * ((samples + 127) / 128)) return false;
  } else if (reader.Remaining() < static_cast<size_t>(decoded) * samples) {
    return false;
  }

  int textureWidth = RoundTextureSide(static_cast<int>(width));
  int textureHeight = RoundTextureSide(static_cast<int>(height));
  out.argb.assign(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight), 0);
  for (int channel = 0; channel < decoded; ++channel) {
    ChannelWriter writer(out.argb.data(), textureWidth, width, height, CHANNEL_SHIFT[channel]);
    bool read =
        compression == 0 ? ReadRawChannel(reader, bytes, writer) : ReadPackBitsChannel(reader, bytes, writer);
    if (!read) {
      ClearTextureImage(out);
      return false;
    }
  }
  // Without an alpha channel of its own, a three-channel image shows pure black as transparent.
  if (channels == 3) {
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t* row = out.argb.data() + size_t{y} * static_cast<size_t>(textureWidth);
      for (uint32_t x = 0; x < width; ++x) row[x] |= (row[x] & 0x00FFFFFFu) == 0 ? 0u : 0xFF000000u;
    }
  }
  out.width = textureWidth;
  out.height = textureHeight;
  out.sourceWidth = static_cast<int>(width);
  out.sourceHeight = static_cast<int>(height);
  out.origin = TextureOrigin::Psd;
  return true;
}

}  // namespace kq
