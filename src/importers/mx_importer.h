// Reads an MX model file into a full-capacity model record in two steps: the file first, then,
// once the caller has loaded the material images for their sizes, the faces and texture entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/model_record.h"
#include "importers/import_common.h"
#include "importers/mx_file.h"

namespace kq {

// A material image to load into image slot `imageSlot`; its size there is the size of material
// `material`'s texture.
struct MxImageLoad {
  int imageSlot = 0;
  std::string fileName;  // "<material name>.bmp", cp932
  size_t material = 0;
};

struct MxReadResult {
  std::unique_ptr<ModelRecord> record;  // full capacity; null only when memory ran out
  bool read = false;                    // false: no header; the record holds only the file name
  MxFile file;
  std::vector<MxImageLoad> images;   // one per named material, slots numbered from 1, in load order
  std::vector<MxTextureSize> sizes;  // one per material name, (0, 0) until the caller fills them
};

// `fileName` (cp932) is kept in the record.
MxReadResult ReadMx(std::span<const uint8_t> bytes, std::string_view fileName);

// Fills the faces (see FillMxFaces) and a texture entry per named material; returns the textures
// to load into the record's slot, in order.
std::vector<ImportTexture> FinishMx(ModelRecord& record, const MxFile& file,
                                    std::span<const MxTextureSize> sizes);

}  // namespace kq
