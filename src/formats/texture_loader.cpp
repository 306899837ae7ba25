// Texture loading by file name: extension test, file read, reader dispatch.
#include "formats/texture_loader.h"

#include <cstdint>
#include <vector>

#include "base/file_system.h"
#include "formats/kqi_reader.h"
#include "formats/library_image.h"
#include "formats/psd_reader.h"

namespace kq {

TextureReader TextureReaderForName(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (extension == "kqi" || extension == "KQI") return TextureReader::Kqi;
  if (extension == "psd" || extension == "PSD") return TextureReader::Psd;
  return TextureReader::Library;
}

bool LoadTextureFile(const FileSystem& files, std::string_view name, TextureImage& out) {
  ClearTextureImage(out);
  if (name.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!files.ReadFile(name, bytes)) return false;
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

}  // namespace kq
