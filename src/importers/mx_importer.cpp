// MX import: textured quadrilaterals with per-corner normals and colours, one texture per material
// name, each loaded from "<name>.bmp" into an image slot (for its size) and into the model.
#include "importers/mx_importer.h"

#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/fixed_text.h"
#include "formats/image_slots.h"
#include "formats/model_record.h"
#include "formats/model_textures.h"
#include "importers/import_common.h"
#include "importers/mx_file.h"

namespace kq {
namespace {

std::string TextureFileName(const std::string& materialName) { return materialName + ".bmp"; }

// Material t owns texture entry t + 1; a material without a name has no texture.
bool HasTexture(const MxFile& file, size_t material) {
  return !file.names[material].empty() && material + 1 < static_cast<size_t>(MAX_TEXTURES);
}

// Every named material's image goes into the next image slot, from 1 on; its size there is the
// size its texture coordinates are divided by.
std::vector<MxTextureSize> LoadMaterialImages(AppState& app, const MxFile& file) {
  std::vector<MxTextureSize> sizes(file.names.size());
  int imageSlot = 0;
  for (size_t t = 0; t < file.names.size(); ++t) {
    if (!HasTexture(file, t) || imageSlot + 1 >= MAX_IMAGE_SLOTS) continue;
    ++imageSlot;
    LoadImageSlot(app, imageSlot, TextureFileName(file.names[t]));
    ImageSlotSize(app, imageSlot, sizes[t].width, sizes[t].height);
  }
  return sizes;
}

void LoadMaterialTextures(AppState& app, int slot, ModelRecord& record, const MxFile& file) {
  for (size_t t = 0; t < file.names.size(); ++t) {
    if (!HasTexture(file, t)) continue;
    auto entry = static_cast<int>(t + 1);
    std::string name = TextureFileName(file.names[t]);
    record.textures[entry].used = 1;
    LoadModelTexture(app, slot, entry, name);
    CopyToField(record.textures[entry].name, name);
    record.textureCount = std::max(record.textureCount, entry + 1);
  }
}

}  // namespace

void ImportMx(AppState& app, int slot, std::string_view fileName) {
  ModelRecord* record = BeginImport(app, slot);
  if (record == nullptr) return;
  std::vector<uint8_t> bytes;
  if (!ReadImportFile(app, fileName, bytes)) return;
  SetImportFileName(*record, fileName);
  MxFile file;
  if (!ReadMxFile(bytes, file)) return;
  bytes = {};
  std::vector<MxTextureSize> sizes = LoadMaterialImages(app, file);
  FillMxFaces(*record, file, sizes);
  LoadMaterialTextures(app, slot, *record, file);
  record->useVertexColors = 1;
  record->drawModeChanged = 1;
}

}  // namespace kq
