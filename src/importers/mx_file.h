// The MX model layout: a 32-byte header with the sizes of three blocks, of which the second holds
// textured quadrilaterals and the third the 16-byte material names; and how its quadrilaterals
// become the faces of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/model_record.h"

namespace kq {

constexpr size_t MX_HEADER_SIZE = 32;
constexpr size_t MX_QUAD_SIZE = 168;
constexpr size_t MX_NAME_SIZE = 16;

struct MxQuad {
  Vec3 vertices[4];
  Vec3 normals[4];
  TexCoord texels[4];   // in texels of the material's texture
  uint32_t colour = 0;  // 0x00RRGGBB
  int16_t texture = 0;  // 0-based material number
  int16_t group = 0;
};

struct MxFile {
  std::vector<MxQuad> quads;       // at most MAX_FACES; the rest of the file is cut
  std::vector<std::string> names;  // material names (cp932), at most MAX_GROUPS
};

// Size of a material's texture image; 0 on a side when it did not load.
struct MxTextureSize {
  float width = 0.0f;
  float height = 0.0f;
};

// False when the header is not there. Blocks that run past the end of the file give the whole
// records that are there.
bool ReadMxFile(std::span<const uint8_t> bytes, MxFile& file);

// One face per quadrilateral, corner k from vertex and normal 3 - k (the file winds the other way)
// and texture coordinate k divided by the size of the quadrilateral's material texture (0 where that
// size is 0), positions and normals as (x, -y, -z). `sizes` holds one entry per material name.
// A group number outside the group table puts the face in group 0; a material number without a
// name leaves the face untextured. `groupCount` covers every group a face uses.
void FillMxFaces(ModelRecord& record, const MxFile& file, std::span<const MxTextureSize> sizes);

}  // namespace kq
