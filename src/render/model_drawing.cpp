// The model-slot pass. Draw mode 0 builds each visible group's triangles in the staging buffer;
// modes 1 and 2 draw the group buffers the deformation keeps on the device; mode 3 lets the device
// blend the bone-pair batches with two matrices and builds only the mixed faces.
#include "render/model_drawing.h"

#include <algorithm>

#include "animation/mesh_corners.h"
#include "base/matrix_math.h"
#include "display/graphics_device.h"
#include "render/model_textures.h"
#include "render/model_device_buffers.h"
#include "render/point_line_batch.h"
#include "render/staging_buffer.h"
#include "render/tessellation.h"
#include "scene/model_buffers.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

constexpr int DISPLAY_HIDDEN = 0;
constexpr int DISPLAY_FLAT = 3;
constexpr int DISPLAY_CURVED = 5;
constexpr uint32_t INVISIBLE_MAGENTA = 0x00FF00FFu;
constexpr float INVISIBLE_PUSH = 0.1f;

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Negate(const Vec3& a) { return {-a.x, -a.y, -a.z}; }

uint32_t GroupSpecular(const Group& group) {
  return 0xFF000000u | (static_cast<uint32_t>(group.specularColor[0]) & 0xFFu) << 16 |
         (static_cast<uint32_t>(group.specularColor[1]) & 0xFFu) << 8 |
         (static_cast<uint32_t>(group.specularColor[2]) & 0xFFu);
}

int GroupsOf(const ModelRecord& record) { return std::clamp(record.groupCount, 0, MAX_GROUPS); }

// Stage 0 gets no texture for entry 0, else the entry's device texture.
void BindGroupTexture(GraphicsDevice& device, const ModelSlotTextures& textures, const Group& group) {
  device.SetTexture(group.textureIndex == 0 ? 0 : TextureOfEntry(textures, group.textureIndex));
}

// What a group's corners read, with every array's bound settled once per group: an index at or
// past its bound reads as zero, as CurrentPosition, CurrentCornerNormal, CornerUv and CornerDiffuse
// have it.
struct CornerSource {
  const Vec3* positions = nullptr;
  size_t positionLimit = 0;
  const Vec3* normals = nullptr;
  size_t normalLimit = 0;
  bool normalByVertex = false;  // animated: the deformation's normal of the corner's vertex
  const TexCoord* uvs = nullptr;
  size_t uvLimit = 0;
  const Color4* colors = nullptr;  // null: every corner has `groupDiffuse`
  size_t colorLimit = 0;
  float colorScale[4] = {};  // the model colour times 1/255
  uint32_t groupDiffuse = 0;
};

CornerSource MakeCornerSource(const ModelRecord& record, int g) {
  CornerSource source;
  const bool animated = record.animated != 0;
  const RecordArray<Vec3>& positions = animated ? record.deformedPositions : record.positions;
  source.positions = positions.data();
  source.positionLimit = positions.size();
  source.normalByVertex = animated;
  if (animated) {
    source.normals = record.vertexNormals.data();
    source.normalLimit = record.vertexNormals.size();
  } else {
    source.normals = record.normals.data();
    source.normalLimit = std::min(static_cast<size_t>(record.normalCount), record.normals.size());
  }
  source.uvs = record.uvs.data();
  source.uvLimit = std::min(static_cast<size_t>(record.uvCount), record.uvs.size());
  for (int i = 0; i < 4; ++i) source.colorScale[i] = record.modelColor[i] * COLOR_SCALE;
  if (record.useVertexColors == 1) {
    source.colors = record.colors.data();
    source.colorLimit = std::min(static_cast<size_t>(record.colorCount), record.colors.size());
  } else {
    Face groupFace;
    groupFace.group = g;
    source.groupDiffuse = CornerDiffuse(record, groupFace, FaceCorner{});
  }
  return source;
}

// Writes the corner's position, normal, diffuse colour and texture coordinates into `to`, field
// by field (a vertex assembled on the stack and copied whole stalls on the store forwarding).
void ReadCorner(const CornerSource& source, const FaceCorner& corner, StagingVertex& to) {
  static const Vec3 zero{};
  static const TexCoord noUv{};
  static const Color4 noColor{};
  const Vec3& position = corner.vertex < source.positionLimit ? source.positions[corner.vertex] : zero;
  to.position.x = position.x;
  to.position.y = position.y;
  to.position.z = position.z;
  const size_t n = source.normalByVertex ? corner.vertex : corner.normal;
  const Vec3& normal = n < source.normalLimit ? source.normals[n] : zero;
  to.normal.x = normal.x;
  to.normal.y = normal.y;
  to.normal.z = normal.z;
  const TexCoord& uv = corner.uv < source.uvLimit ? source.uvs[corner.uv] : noUv;
  to.u = uv.u;
  to.v = uv.v;
  if (source.colors == nullptr) {
    to.diffuse = source.groupDiffuse;
  } else {
    const Color4& c = corner.color < source.colorLimit ? source.colors[corner.color] : noColor;
    to.diffuse = PackDiffuse({source.colorScale[0] * c.r, source.colorScale[1] * c.g,
                              source.colorScale[2] * c.b, source.colorScale[3] * c.a});
  }
}

StagingVertex Mirrored(StagingVertex vertex) {
  vertex.position.x = -vertex.position.x;
  vertex.normal.x = -vertex.normal.x;
  return vertex;
}

// How group g's front faces are made.
struct FrontStyle {
  uint32_t specular = 0;
  bool flat = false;            // the face normal on every corner
  bool invisibleFront = false;  // pushed out along the normal, fully transparent
  bool mirror = false;
  bool backFaces = false;
};

// The front corner as the fan draws it.
void ReadFrontCorner(const CornerSource& source, const Face& face, int c, const FrontStyle& style,
                     StagingVertex& vertex) {
  ReadCorner(source, face.corners[c], vertex);
  vertex.specular = style.specular;
  if (style.flat) vertex.normal = face.normal;
  if (style.invisibleFront) {
    vertex.position = Add(vertex.position, Scale(vertex.normal, INVISIBLE_PUSH));
    vertex.diffuse = INVISIBLE_MAGENTA;
  }
}

// The back-face corner: the file's normal turned round, no specular colour.
void ReadBackCorner(const CornerSource& source, const Face& face, int c, StagingVertex& vertex) {
  ReadCorner(source, face.corners[c], vertex);
  vertex.normal = Negate(vertex.normal);
  vertex.specular = 0;
}

// One face's triangles as corners and indices: the front corners, then their mirror copies, then
// the back-face corners, each once. Of a face of n corners, triangle t of the fan is (0, t + 1,
// t + 2), its mirror copy (t + 2, t + 1, 0) and its back face (n - 1, n - 2 - t, n - 3 - t).
void BuildIndexedFaceTriangles(const CornerSource& source, const Face& face, const FrontStyle& style, int n,
                               StagingBuilder& out) {
  const int triangles = n - 2;
  const int copies = 1 + (style.mirror ? 1 : 0) + (style.backFaces ? 1 : 0);
  const IndexedRoom room = out.AppendIndexed(3 * triangles * copies, n * copies);
  if (room.vertices == nullptr) return;
  StagingVertex* to = room.vertices;
  uint16_t* index = room.indices;
  uint16_t base = room.base;
  for (int c = 0; c < n; ++c) ReadFrontCorner(source, face, c, style, to[c]);
  for (int t = 0; t < triangles; ++t) {
    *index++ = base;
    *index++ = static_cast<uint16_t>(base + t + 1);
    *index++ = static_cast<uint16_t>(base + t + 2);
  }
  if (style.mirror) {
    for (int c = 0; c < n; ++c) to[n + c] = Mirrored(to[c]);
    base = static_cast<uint16_t>(base + n);
    for (int t = 0; t < triangles; ++t) {
      *index++ = static_cast<uint16_t>(base + t + 2);
      *index++ = static_cast<uint16_t>(base + t + 1);
      *index++ = base;
    }
    to += n;
  }
  if (style.backFaces) {
    to += n;
    base = static_cast<uint16_t>(base + n);
    for (int c = 0; c < n; ++c) ReadBackCorner(source, face, c, to[c]);
    for (int t = 0; t < triangles; ++t) {
      *index++ = static_cast<uint16_t>(base + n - 1);
      *index++ = static_cast<uint16_t>(base + n - 2 - t);
      *index++ = static_cast<uint16_t>(base + n - 3 - t);
    }
  }
}

// One face's triangles: the fan, its mirror copies and its back faces, spelled out straight into
// the staging buffer, each front corner read once.
void BuildFaceTriangles(const CornerSource& source, const Face& face, const FrontStyle& style,
                        StagingBuilder& out) {
  const int n = CornersOf(face);
  if (n < 3) return;
  if (out.Indexed()) {
    BuildIndexedFaceTriangles(source, face, style, n, out);
    return;
  }
  const int triangles = n - 2;
  StagingVertex* to =
      out.Append(3 * triangles * (1 + (style.mirror ? 1 : 0) + (style.backFaces ? 1 : 0)));
  if (to == nullptr) return;
  // Corner c goes to its first place in the fan: 0, 1, then the last of triangle c - 2. The
  // places after it are copies.
  StagingVertex* const fan = to;
  for (int c = 0; c < n; ++c) ReadFrontCorner(source, face, c, style, fan[c < 2 ? c : 3 * (c - 2) + 2]);
  for (int t = 1; t < triangles; ++t) {
    fan[3 * t] = fan[0];
    fan[3 * t + 1] = fan[3 * t - 1];
  }
  to += 3 * triangles;
  if (style.mirror) {
    for (int t = 0; t < 3 * triangles; t += 3) {
      *to++ = Mirrored(fan[t + 2]);
      *to++ = Mirrored(fan[t + 1]);
      *to++ = Mirrored(fan[t]);
    }
  }
  if (style.backFaces) {
    for (int t = 0; t < triangles; ++t) {
      const int back[3] = {n - 1, n - 2 - t, n - 3 - t};
      for (int k : back) ReadBackCorner(source, face, k, *to++);
    }
  }
}

// Whether a face is drawn as a point or a line by DrawGroupPointsAndLines.
bool IsPointOrLine(const Face& face) { return face.used == 1 && (face.cornerCount == 1 || face.cornerCount == 2); }

// Builds and draws group g's triangles from the faces `select` accepts, in face order. Returns
// whether the group has points or lines, seen on the same pass over the faces, so that a group
// without any needs no second pass.
template <class Select>
bool DrawGroupTriangles(GraphicsDevice& device, ModelDrawState& staging, int slot, const ModelRecord& record,
                        int g, Select select) {
  const Group& group = record.groups[g];
  StagingDraw draw;
  draw.displayMode = group.displayMode;
  draw.curved = group.displayMode == DISPLAY_CURVED;
  draw.indexable = true;
  StagingBuilder out(device, staging, draw);
  FrontStyle style;
  style.specular = GroupSpecular(group);
  style.flat = group.displayMode == DISPLAY_FLAT;
  style.invisibleFront = slot == INVISIBLE_FRONT_SLOT;
  style.mirror = group.mirror == 1;
  style.backFaces = group.doubleSided == 1;
  const CornerSource source = MakeCornerSource(record, g);
  const size_t faces = DeformFaceLimit(record);
  const Face* all = record.faces.data();
  bool pointsOrLines = false;
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = all[f];
    if (face.group != g) continue;
    pointsOrLines = pointsOrLines || IsPointOrLine(face);
    if (!select(f, face)) continue;
    BuildFaceTriangles(source, face, style, out);
  }
  out.Flush();
  return pointsOrLines;
}

ModelPointEnd PointEnd(const ModelRecord& record, const Face& face, const FaceCorner& corner) {
  const MeshColor color = CornerColor(record, face, corner);
  const TexCoord uv = CornerUv(record, corner);
  ModelPointEnd end;
  end.position = CurrentPosition(record, corner);
  end.r = TruncateToInt(color.r);
  end.g = TruncateToInt(color.g);
  end.b = TruncateToInt(color.b);
  end.a = TruncateToInt(color.a);
  end.u = uv.u;
  end.v = uv.v;
  return end;
}

ModelPointEnd MirroredEnd(ModelPointEnd end) {
  end.position.x = -end.position.x;
  return end;
}

// The group's one-corner faces as points and two-corner faces as lines, with mirror copies; each
// run of points or of lines in face order is one draw, the same pixels as one draw each.
void DrawGroupPointsAndLines(GraphicsDevice& device, const ModelRecord& record, int g) {
  const bool mirror = record.groups[g].mirror == 1;
  const size_t faces = DeformFaceLimit(record);
  PointLineBatch batch(device);
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = record.faces[f];
    if (face.group != g || !IsPointOrLine(face)) continue;
    if (face.cornerCount == 1) {
      const ModelPointEnd point = PointEnd(record, face, face.corners[0]);
      batch.AddPoint(point);
      if (mirror) batch.AddPoint(MirroredEnd(point));
    } else if (face.cornerCount == 2) {
      const ModelPointEnd end0 = PointEnd(record, face, face.corners[0]);
      const ModelPointEnd end1 = PointEnd(record, face, face.corners[1]);
      batch.AddLine(end0, end1);
      if (mirror) batch.AddLine(MirroredEnd(end0), MirroredEnd(end1));
    }
  }
  batch.Flush();
}

// Draw modes 0 to 2, group by group.
void DrawGroups(GraphicsDevice& device, const ModelPassInputs& in, int slot, const ModelRecord& record,
                const SlotResources& resources) {
  const ModelSlotTextures& textures = in.textures.slots[slot];
  const ModelDeviceBuffers& buffers = in.buffers.slots[slot];
  const SharedVertexMesh* mesh = resources.buffers.sharedMesh.get();
  const int32_t meshVertices = mesh != nullptr ? std::max(mesh->vertexCount, 0) : 0;
  if (record.drawMode == 1 || record.drawMode == 2) device.SetFVF(FVF_BUFFER_VERTEX);
  const int groups = GroupsOf(record);
  for (int g = 0; g < groups; ++g) {
    const Group& group = record.groups[g];
    if (group.displayMode == DISPLAY_HIDDEN) continue;
    BindGroupTexture(device, textures, group);
    device.SetRenderState(RenderState::SpecularEnable, static_cast<uint32_t>(group.specularEnabled));
    const int32_t count = buffers.bufferCounts[g];
    bool pointsOrLines = true;
    if (record.drawMode == 0) {
      pointsOrLines = DrawGroupTriangles(device, in.staging, slot, record, g,
                                         [](size_t, const Face& face) { return face.used == 1; });
    } else if (record.drawMode == 1) {
      if (count > 0 && buffers.vertexBuffers[g] != 0) {
        device.SetStreamSource(buffers.vertexBuffers[g], 0, sizeof(DeviceVertex));
        device.DrawPrimitive(PrimitiveType::TriangleList, 0, static_cast<uint32_t>(count / 3));
      }
    } else if (count > 0 && meshVertices > 0 && buffers.vertexBuffers[0] != 0 && buffers.indexBuffers[g] != 0) {
      // The stream is set for every group: an earlier group's points or lines, drawn from memory,
      // leave none behind.
      device.SetStreamSource(buffers.vertexBuffers[0], 0, sizeof(DeviceVertex));
      device.SetIndices(buffers.indexBuffers[g]);
      device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, static_cast<uint32_t>(meshVertices), 0,
                                  static_cast<uint32_t>(count / 3));
    }
    if (pointsOrLines) DrawGroupPointsAndLines(device, record, g);
  }
}

// The device blends pivot-relative vertices with each bone's pose and the placement.
Matrix4 BoneBlendMatrix(const SlotResources& resources, int32_t bone) {
  if (bone < 0 || bone >= MAX_BONES) bone = 0;
  const Vec3 pivot = TransformPoint(Vec3{}, resources.restMatrices[bone]);
  const Matrix4 toPivot = ComposeObjectMatrix(-pivot.x, -pivot.y, -pivot.z, 0, 0, 0, 1, 1, 1);
  return MatrixMultiply(MatrixMultiply(toPivot, resources.poseMatrices[bone]), resources.worldMatrix);
}

// Draw mode 3: the batches of every visible group blended on the device, then the mixed faces.
void DrawBlendedModel(GraphicsDevice& device, const ModelPassInputs& in, int slot, const ModelRecord& record,
                      const SlotResources& resources) {
  const ModelSlotTextures& textures = in.textures.slots[slot];
  const BonePairBatches* batches = resources.buffers.bonePairBatches.get();
  const ModelDeviceBuffers& buffers = in.buffers.slots[slot];
  const int groups = GroupsOf(record);
  device.SetRenderState(RenderState::VertexBlend, VERTEX_BLEND_ONE_WEIGHT);
  device.SetFVF(FVF_BLEND_VERTEX);
  for (int g = 0; g < groups; ++g) {
    const Group& group = record.groups[g];
    if (group.displayMode == DISPLAY_HIDDEN) continue;
    BindGroupTexture(device, textures, group);
    if (batches == nullptr) continue;
    const size_t batchCount =
        std::min({static_cast<size_t>(std::max(batches->batchCounts[g], 0)), batches->batches[g].size(),
                  buffers.batches[g].size()});
    for (size_t b = 0; b < batchCount; ++b) {
      const BonePairBatch& batch = batches->batches[g][b];
      const BatchDeviceBuffers& batchBuffers = buffers.batches[g][b];
      if (batchBuffers.indexCount <= 0 || batchBuffers.vertexBufferHandle == 0 ||
          batchBuffers.indexBufferHandle == 0)
        continue;
      device.SetTransform(TransformKind::World, BoneBlendMatrix(resources, batch.bone1));
      device.SetTransform(TransformKind::SecondWorld, BoneBlendMatrix(resources, batch.bone2));
      device.SetStreamSource(batchBuffers.vertexBufferHandle, 0, sizeof(BatchVertex));
      device.SetIndices(batchBuffers.indexBufferHandle);
      device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0,
                                  static_cast<uint32_t>(std::max(batch.vertexCount, 0)), 0,
                                  static_cast<uint32_t>(batchBuffers.indexCount / 3));
    }
  }
  device.SetRenderState(RenderState::VertexBlend, VERTEX_BLEND_DISABLE);
  device.SetTransform(TransformKind::World, resources.worldMatrix);

  for (int g = 0; g < groups; ++g) {
    const Group& group = record.groups[g];
    if (group.displayMode == DISPLAY_HIDDEN) continue;
    BindGroupTexture(device, textures, group);
    device.SetRenderState(RenderState::SpecularEnable, static_cast<uint32_t>(group.specularEnabled));
    bool pointsOrLines = true;
    if (batches != nullptr) {
      const std::vector<uint8_t>& mixed = batches->mixedFaceFlags;
      pointsOrLines = DrawGroupTriangles(device, in.staging, slot, record, g, [&mixed](size_t f, const Face&) {
        return f < mixed.size() && mixed[f] != 0;
      });
    }
    if (pointsOrLines) DrawGroupPointsAndLines(device, record, g);
  }
}

}  // namespace

Vec3 CurrentPosition(const ModelRecord& record, const FaceCorner& corner) {
  const RecordArray<Vec3>& positions = record.animated != 0 ? record.deformedPositions : record.positions;
  return corner.vertex < positions.size() ? positions[corner.vertex] : Vec3{};
}

Vec3 CurrentCornerNormal(const ModelRecord& record, const FaceCorner& corner) {
  if (record.animated == 0) return CornerNormal(record, corner);
  return corner.vertex < record.vertexNormals.size() ? record.vertexNormals[corner.vertex] : Vec3{};
}

uint32_t CornerDiffuse(const ModelRecord& record, const Face& face, const FaceCorner& corner) {
  return PackDiffuse(CornerColor(record, face, corner));
}

void ApplyGroupDisplayMode(GraphicsDevice& device, int displayMode) {
  switch (displayMode) {
    case 1:
      device.SetRenderState(RenderState::FillMode, FILL_POINT);
      device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
      break;
    case 2:
      device.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
      device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
      break;
    case 3:
      device.SetRenderState(RenderState::FillMode, FILL_SOLID);
      device.SetRenderState(RenderState::ShadeMode, SHADE_FLAT);
      break;
    case 4:
    case 5:
      device.SetRenderState(RenderState::FillMode, FILL_SOLID);
      device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
      break;
    default:
      break;
  }
}

void ApplyModelFillMode(GraphicsDevice& device, int fillMode) {
  switch (fillMode) {
    case 0:
      device.SetRenderState(RenderState::FillMode, FILL_POINT);
      break;
    case 1:
      device.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
      break;
    case 2:
    case 3:
      device.SetRenderState(RenderState::FillMode, FILL_SOLID);
      break;
    default:
      break;
  }
}

void DrawModelPoint(GraphicsDevice& device, const ModelPointEnd& point) {
  const PointVertex vertex = MakePointVertex(point);
  device.SetRenderState(RenderState::Lighting, 0);
  device.SetFVF(FVF_BUFFER_VERTEX);
  device.DrawPrimitiveUP(PrimitiveType::PointList, 1, &vertex, sizeof(PointVertex));
  device.SetRenderState(RenderState::Lighting, 1);
}

void DrawModelLine(GraphicsDevice& device, const ModelPointEnd& end0, const ModelPointEnd& end1) {
  const PointVertex vertices[2] = {MakePointVertex(end0), MakePointVertex(end1)};
  device.SetRenderState(RenderState::Lighting, 0);
  device.SetFVF(FVF_BUFFER_VERTEX);
  device.DrawPrimitiveUP(PrimitiveType::LineList, 1, vertices, sizeof(PointVertex));
  device.SetRenderState(RenderState::Lighting, 1);
}

void DrawModel(GraphicsDevice& device, const ModelPassInputs& in, int slot) {
  const ModelRecord* record = SlotRecord(in.models, slot);
  const SlotResources* resources = SlotResourcesOf(in.models, slot);
  if (record == nullptr || resources == nullptr) return;
  ApplyModelFillMode(device, record->fillMode);
  device.SetRenderState(RenderState::Lighting, record->lightingEnabled == 1 ? 1 : 0);
  if (record->drawMode >= 0 && record->drawMode <= 2) {
    DrawGroups(device, in, slot, *record, *resources);
  } else if (record->drawMode == 3) {
    DrawBlendedModel(device, in, slot, *record, *resources);
  }
}

void DrawModelSlots(GraphicsDevice& device, const ModelPassInputs& in) {
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    const ModelRecord* record = SlotRecord(in.models, slot);
    const SlotResources* resources = SlotResourcesOf(in.models, slot);
    if (record == nullptr || resources == nullptr || record->inUse != 1) continue;
    device.SetTransform(TransformKind::World, resources->worldMatrix);
    DrawModel(device, in, slot);
  }
}

}  // namespace kq
