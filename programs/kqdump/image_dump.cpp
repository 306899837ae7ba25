// Dump of images: KQI and PSD by the player's own readers and every other image by the library
// loader, chosen the way a texture is loaded for the file's name; the size and levels made.
#include <vector>

#include "formats/dds_reader.h"
#include "formats/kqi_reader.h"
#include "formats/library_image.h"
#include "formats/psd_reader.h"
#include "formats/texture_image.h"
#include "formats/texture_loader.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

const char* FormatName(LibraryImageFormat format) {
  switch (format) {
    case LibraryImageFormat::Bmp:
      return "bmp";
    case LibraryImageFormat::Tga:
      return "tga";
    case LibraryImageFormat::Jpeg:
      return "jpeg";
    case LibraryImageFormat::Png:
      return "png";
    case LibraryImageFormat::Dds:
      return "dds";
    case LibraryImageFormat::Unknown:
      break;
  }
  return "unknown";
}

const char* OriginName(TextureOrigin origin) {
  switch (origin) {
    case TextureOrigin::Kqi:
      return "kqi";
    case TextureOrigin::Psd:
      return "psd";
    case TextureOrigin::Library:
      return "library";
    case TextureOrigin::None:
      break;
  }
  return "none";
}

}  // namespace

void DumpImage(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  TextureImage image;
  bool made = false;
  // The exact extension picks the reader ("kqi", "KQI", "psd", "PSD"); any other spelling goes to
  // the library loader, as it does in the player.
  TextureReader reader = TextureReaderForName(name.cp932);
  switch (reader) {
    case TextureReader::Kqi:
      out.fields["reader"] = "kqi";
      made = DecodeKqi(bytes, image);
      break;
    case TextureReader::Psd:
      out.fields["reader"] = "psd";
      made = DecodePsd(bytes, image);
      if (!made) {
        // A PSD outside the reader's subset is handed to the library loader.
        out.fields["reader"] = "library";
        made = DecodeLibraryImage(bytes, image);
      }
      break;
    case TextureReader::Library:
      out.fields["reader"] = "library";
      made = DecodeLibraryImage(bytes, image);
      break;
  }
  LibraryImageFormat format = DetectLibraryImageFormat(bytes);
  if (out.fields["reader"] == "library") out.fields["format"] = FormatName(format);
  if (format == LibraryImageFormat::Dds) {
    std::vector<TextureLevel> levels;
    if (DecodeDds(bytes, levels)) out.fields["fileLevels"] = levels.size();
  }
  if (!made) {
    out.refused = true;
    out.reason = reader == TextureReader::Library && format == LibraryImageFormat::Unknown
                     ? "not an image the library loader knows"
                     : "damaged or outside what the reader takes: no texture is made";
    return;
  }
  out.fields["origin"] = OriginName(image.origin);
  out.fields["width"] = image.width;
  out.fields["height"] = image.height;
  out.fields["sourceWidth"] = image.sourceWidth;
  out.fields["sourceHeight"] = image.sourceHeight;
  out.fields["levelCount"] = image.LevelCount();
  out.fields["levels"] = Array(image.LevelCount(), options, [&](size_t i) {
    if (i == 0) return Json::array({image.width, image.height});
    const TextureLevel& level = image.mipLevels[i - 1];
    return Json::array({level.width, level.height});
  });
  out.fields["pointFiltered"] = image.pointFiltered;
  out.fields["colourKeyed"] = image.colourKeyed;
}

}  // namespace kq::dump
