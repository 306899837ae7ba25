// Texture decoding by file name: extension test and reader dispatch.
#include "formats/texture_loader.h"

#include "formats/kqi_reader.h"
#include "formats/library_image.h"
#include "formats/psd_reader.h"

namespace kq {
namespace {

// Picks a reader from the file name's extension and runs it on the bytes. DecodeTextureFile hands
// Decode a fresh record to fill and empties it again when no reader succeeds.
bool Decode(std::span<const uint8_t> bytes, std::string_view name, TextureImage& out) {
  switch (TextureReaderForName(name)) {
    case TextureReader::Kqi:
      return DecodeKqi(bytes, out);
    case TextureReader::Psd:
      if (DecodePsd(bytes, out)) return true;
      return DecodeLibraryImage(bytes, out);
    case TextureReader::Library:
      return DecodeLibraryImage(bytes, out);
  }
  return false;
}

}  // namespace

TextureReader TextureReaderForName(std::string_view name) {
  size_t dot = name.rfind('.');
  // Only the text after the last dot counts, so "a.psd.bmp" goes to the library loader, as does a
  // name without a dot.
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (extension == "kqi" || extension == "KQI") return TextureReader::Kqi;
  if (extension == "psd" || extension == "PSD") return TextureReader::Psd;
  return TextureReader::Library;
}

TextureImage DecodeTextureFile(std::span<const uint8_t> bytes, std::string_view name) {
  TextureImage image;
  // Drops whatever a failed reader left behind, since an empty record is the caller's only sign of
  // failure.
  if (!Decode(bytes, name, image)) ClearTextureImage(image);
  return image;
}

}  // namespace kq
