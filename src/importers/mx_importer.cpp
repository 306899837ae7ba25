// MX import: textured quadrilaterals with per-corner normals and colours, one texture per material
// name, named "<name>.bmp"; the caller loads each into an image slot (for its size) and the model.
#include "importers/mx_importer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "formats/model_record.h"

namespace kq {
namespace {

std::string TextureFileName(const std::string& materialName) { return materialName + ".bmp"; }

// Material t owns texture entry t + 1; a material without a name has no texture.
bool HasTexture(const MxFile& file, size_t material) {
  return !file.names[material].empty() && material + 1 < static_cast<size_t>(MAX_TEXTURES);
}

// Every named material's image goes into the next image slot, from 1 on.
std::vector<MxImageLoad> MaterialImages(const MxFile& file) {
  std::vector<MxImageLoad> images;
  int imageSlot = 0;
  for (size_t t = 0; t < file.names.size(); ++t) {
    if (!HasTexture(file, t)) continue;
    ++imageSlot;
    images.push_back({imageSlot, TextureFileName(file.names[t]), t});
  }
  return images;
}

}  // namespace

MxReadResult ReadMx(std::span<const uint8_t> bytes, std::string_view fileName) {
  MxReadResult result;
  result.record = CreateImportRecord();
  if (!result.record) return result;
  SetImportFileName(*result.record, fileName);
  if (!ReadMxFile(bytes, result.file)) return result;
  result.images = MaterialImages(result.file);
  result.sizes.assign(result.file.names.size(), MxTextureSize{});
  result.read = true;
  return result;
}

std::vector<ImportTexture> FinishMx(ModelRecord& record, const MxFile& file,
                                    std::span<const MxTextureSize> sizes) {
  FillMxFaces(record, file, sizes);
  std::vector<ImportTexture> textures;
  for (size_t t = 0; t < file.names.size(); ++t) {
    if (!HasTexture(file, t)) continue;
    auto entry = static_cast<int>(t + 1);
    std::string name = TextureFileName(file.names[t]);
    record.textures[entry].used = 1;
    CopyToField(record.textures[entry].name, name);
    record.textureCount = std::max(record.textureCount, entry + 1);
    textures.push_back({entry, name});
  }
  record.useVertexColors = 1;
  record.drawModeChanged = 1;
  return textures;
}

}  // namespace kq
