// Reads an X model file into a model record: the file's static mesh becomes a full-capacity record
// with one group and the first textured material's texture.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "formats/model_record.h"

namespace kq {

struct XMesh;

// Scale from X model units to the player's.
constexpr float X_POSITION_SCALE = 5.0f;
// Most materials whose textures are taken, and most vertices and indices taken from the mesh.
constexpr int X_MATERIALS_TAKEN = 128;
constexpr int X_INDICES_TAKEN = 40000;

struct XModelReadResult {
  std::unique_ptr<ModelRecord> record;  // full capacity; null only when memory ran out
  bool refused = false;                 // no mesh that can be loaded: the record stays empty
};

// A new full-capacity record filled from the file's mesh by ConvertXMesh; `fileName` (cp932) is
// kept in the record. The caller loads texture entry 1 when the record's texture count is above 1.
XModelReadResult ReadXModel(std::span<const uint8_t> bytes, std::string_view fileName);

// Fills a fresh full-capacity record from a mesh: texture names, white vertices scaled by
// X_POSITION_SCALE, triangles in group 0, and the group's texture when one is named. Loads no
// image; the caller loads texture entry 1 when it is used.
void ConvertXMesh(const XMesh& mesh, std::string_view fileName, ModelRecord& record);

}  // namespace kq
