// X model reading: the file is read into one static mesh and converted into a new record, scaled
// by 5, white, every triangle in group 0, textured with the first textured material.
#include "formats/x_loader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/fixed_text.h"
#include "formats/x_file_reader.h"

namespace kq {
namespace {

constexpr Color4 WHITE = {255.0f, 255.0f, 255.0f, 255.0f};
constexpr uint8_t X_LEGACY_PARAM = 10;

}  // namespace

void ConvertXMesh(const XMesh& mesh, std::string_view fileName, ModelRecord& record) {
  CopyToField(record.fileName, fileName);

  // Texture names of the textured materials in order: the first lands in entry 1. Entry 0 stays
  // unused, so at most MAX_TEXTURES - 1 names fit.
  size_t materials = std::min(mesh.materials.size(), static_cast<size_t>(X_MATERIALS_TAKEN));
  for (size_t m = 0; m < materials; ++m) {
    const std::string& name = mesh.materials[m].textureFileName;
    if (name.empty() || record.textureCount >= MAX_TEXTURES) continue;
    CopyToField(record.textures[record.textureCount].name, name);
    ++record.textureCount;
  }

  size_t vertexCount =
      std::min({mesh.vertices.size(), static_cast<size_t>(MAX_VERTICES), record.positions.size(),
                record.normals.size(), record.colors.size(), record.uvs.size()});
  // Counts saturate at their caps; a mesh larger than a 16-bit count does not wrap around.
  size_t indexCount = std::min(mesh.indices.size(), static_cast<size_t>(X_INDICES_TAKEN));
  size_t faceLimit = std::min({indexCount / 3, static_cast<size_t>(MAX_FACES), record.faces.size()});

  // One normal and one uv per vertex, each corner naming its vertex's; every corner takes colour 0.
  // The normals are counted so that drawing and the buffer builds read them.
  record.faceCount = 0;
  record.vertexCount = static_cast<uint16_t>(vertexCount);
  record.normalCount = static_cast<uint16_t>(vertexCount);
  record.colorCount = 1;
  record.uvCount = static_cast<uint16_t>(vertexCount);
  for (size_t i = 0; i < vertexCount; ++i) {
    const XVertex& vertex = mesh.vertices[i];
    record.positions[i] = {vertex.position.x * X_POSITION_SCALE, vertex.position.y * X_POSITION_SCALE,
                           vertex.position.z * X_POSITION_SCALE};
    record.normals[i] = vertex.normal;
    record.colors[i] = WHITE;
    record.uvs[i] = vertex.uv;
  }

  int32_t faceCount = 0;
  for (size_t f = 0; f < faceLimit; ++f) {
    const uint16_t* corner = &mesh.indices[3 * f];
    // A triangle on a vertex beyond the cut would draw from data that is not there.
    if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
    Face& face = record.faces[faceCount++];
    face.used = 1;
    face.cornerCount = 3;
    face.group = 0;
    for (int c = 0; c < 3; ++c) face.corners[c] = {corner[c], corner[c], 0, corner[c]};
  }
  record.faceCount = faceCount;

  for (float& channel : record.modelColor) channel = 255.0f;
  if (!record.colors.empty()) record.colors[0] = WHITE;
  if (record.textureCount > 1) {
    record.textures[1].used = 1;
    record.groups[0].textureIndex = 1;
    record.groups[0].legacyParam = X_LEGACY_PARAM;
  }
}

XModelReadResult ReadXModel(std::span<const uint8_t> bytes, std::string_view fileName) {
  XModelReadResult result;
  result.record = CreateModelRecord(RecordMode::FullCapacity);
  // The mesh's arrays stay on the thread for the next file unless they grew large.
  thread_local XMesh mesh;
  constexpr size_t KEPT_BYTES = size_t{1} << 20;
  const bool read = result.record && ReadXFile(bytes, mesh) == XReadResult::Ok;
  if (read) ConvertXMesh(mesh, fileName, *result.record);
  result.refused = !read;
  if (mesh.vertices.capacity() * sizeof(XVertex) + mesh.indices.capacity() * sizeof(uint16_t) > KEPT_BYTES) {
    mesh = XMesh{};
  } else {
    mesh.materials.clear();
  }
  return result;
}

}  // namespace kq
