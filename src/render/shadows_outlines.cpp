// The ground-shadow and outline passes. Shadows are every face flattened along the model's Y axis
// onto a plane just below y = 0, opaque black; outlines are the faces pushed out along their
// normals, black and wound backwards, so that back-face culling leaves only the rim.
#include "render/shadows_outlines.h"

#include <algorithm>

#include "animation/mesh_corners.h"
#include "app/app_state.h"
#include "base/matrix_math.h"
#include "display/graphics_device.h"
#include "render/model_drawing.h"
#include "render/model_textures.h"
#include "render/staging_buffer.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

// Draws two black effects from the same model faces. Each public pass walks the slots, picks those
// in use that qualify, and hands them to a draw function that cuts the faces into triangles and
// gathers them in a StagingBuilder over the shared draw state. Positions are worked out in model
// space and the slot's world matrix is set on the device, so both effects follow the model's
// placement and its current deformation.
constexpr Vec3 SHADOW_DIRECTION{0.0f, 1.0f, 0.0f};
constexpr float SHADOW_HEIGHT = -0.01f;
constexpr float OUTLINE_OFFSET_FACTOR = 0.05f;
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;
constexpr int SHADOW_ROLE_A = 20;
constexpr int SHADOW_ROLE_B = 21;

bool CastsShadow(const ModelRecord& record) {
  return record.sceneRole == SHADOW_ROLE_A || record.sceneRole == SHADOW_ROLE_B;
}

// Position and normal are left for the caller, since the two passes compute them differently.
StagingVertex BlackVertex(const ModelRecord& record, const FaceCorner& corner) {
  StagingVertex vertex;
  vertex.diffuse = OPAQUE_BLACK;
  vertex.specular = 0;
  const TexCoord uv = CornerUv(record, corner);
  vertex.u = uv.u;
  vertex.v = uv.v;
  return vertex;
}

void DrawShadow(GraphicsDevice& device, ModelDrawState& state, const ModelRecord& record,
                const SlotResources& resources) {
  const Matrix4 projection =
      MatrixShadowProjection(SHADOW_DIRECTION.x, SHADOW_DIRECTION.y, SHADOW_DIRECTION.z);
  device.SetTransform(TransformKind::World, resources.worldMatrix);
  device.SetRenderState(RenderState::FillMode, FILL_SOLID);
  device.SetRenderState(RenderState::Lighting, 0);
  // With no texture bound, cut-outs in a model's textures do not show in its shadow, unlike in its
  // outline.
  device.SetTexture(0);
  StagingBuilder out(device, state, StagingDraw{});
  const size_t faces = DeformFaceLimit(record);
  for (size_t f = 0; f < faces; ++f) {
    const Face& face = record.faces[f];
    const int n = CornersOf(face);
    // Fewer than three corners make no triangle. Groups are not looked at, so faces of a group
    // with display mode 0 still cast a shadow.
    if (face.used != 1 || n < 3) continue;
    out.Reserve(3 * (n - 2));
    for (int t = 0; t < n - 2; ++t) {
      // A fan around corner 0: a quad gives 0, 1, 2 and 0, 2, 3, the six vertices reserved above.
      const int corners[3] = {0, t + 1, t + 2};
      for (int k : corners) {
        const FaceCorner& corner = face.corners[k];
        StagingVertex vertex = BlackVertex(record, corner);
        const Vec3 flat = TransformPoint(CurrentPosition(record, corner), projection);
        // Only x and z come from the projection. The height is in model space, before the world
        // matrix, so a slot that is moved up takes its shadow with it.
        vertex.position = {flat.x, SHADOW_HEIGHT, flat.z};
        vertex.normal = {0.0f, -1.0f, 0.0f};
        out.Push(vertex);
      }
    }
  }
  out.Flush();
}

void DrawOutline(GraphicsDevice& device, ModelDrawState& state, const ModelRecord& record,
                 const SlotResources& resources, const ModelSlotTextures& textures) {
  device.SetTransform(TransformKind::World, resources.worldMatrix);
  ApplyModelFillMode(device, record.fillMode);
  device.SetRenderState(RenderState::Lighting, 0);
  // An outline width of 2 pushes each corner out by 0.1 model units along a normal of length 1.
  const float offset = record.outlineWidth * OUTLINE_OFFSET_FACTOR;
  // The clamp keeps the loop inside the groups array whatever count the record holds.
  const int groups = std::clamp(record.groupCount, 0, MAX_GROUPS);
  const size_t faces = DeformFaceLimit(record);
  for (int g = 0; g < groups; ++g) {
    const Group& group = record.groups[g];
    if (group.displayMode == 0) continue;
    // Entry 0 too: the outline keeps the texture's alpha cut-outs.
    device.SetTexture(TextureOfEntry(textures, group.textureIndex));
    StagingDraw draw;
    draw.displayMode = group.displayMode;
    StagingBuilder out(device, state, draw);
    const bool mirror = group.mirror == 1;
    for (size_t f = 0; f < faces; ++f) {
      const Face& face = record.faces[f];
      const int n = CornersOf(face);
      if (face.used != 1 || n < 3 || face.group != g) continue;
      const int triangles = n - 2;
      // Room for the mirrored copy is reserved along with the face itself, so a mirrored quad asks
      // for 12 vertices.
      out.Reserve(3 * triangles * (mirror ? 2 : 1));
      // Read after Reserve and before the first Push, so it is the index of this face's first
      // vertex, which the mirrored copy reads back.
      const int start = out.Count();
      for (int t = 0; t < triangles; ++t) {
        // Walks the corners from last to first to reverse the winding: a quad gives 3, 2, 1 and 3,
        // 1, 0.
        const int corners[3] = {n - 1, n - 2 - t, n - 3 - t};
        for (int k : corners) {
          const FaceCorner& corner = face.corners[k];
          StagingVertex vertex = BlackVertex(record, corner);
          const Vec3 position = CurrentPosition(record, corner);
          Vec3 normal = CurrentCornerNormal(record, corner);
          // For a flat-shaded group of a model that is not animated, the corners all move by the
          // one face normal, so the face shifts without changing shape.
          if (record.animated == 0 && group.displayMode == 3) normal = face.normal;
          vertex.position = {position.x + normal.x * offset, position.y + normal.y * offset,
                             position.z + normal.z * offset};
          vertex.normal = normal;
          out.Push(vertex);
        }
      }
      if (mirror) {
        for (int t = 0; t < triangles; ++t) {
          // Negating x flips a triangle's winding, so its vertices are taken in the order 2, 1, 0
          // to flip it back; otherwise culling would treat the copy the opposite way. The vertices
          // read are already pushed out, so the offset is mirrored too.
          for (int k = 2; k >= 0; --k) {
            StagingVertex vertex = out.At(start + 3 * t + k);
            vertex.position.x = -vertex.position.x;
            vertex.normal.x = -vertex.normal.x;
            out.Push(vertex);
          }
        }
      }
    }
    // Flushed before the next group binds its own texture, which these triangles must not be drawn
    // with.
    out.Flush();
  }
}

}  // namespace

void DrawGroundShadows(AppState& app) {
  if (app.device == nullptr || !app.modelDrawing) return;
  GraphicsDevice& device = *app.device;
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    const ModelRecord* record = SlotRecord(*app.models, slot);
    const SlotResources* resources = SlotResourcesOf(*app.models, slot);
    if (record == nullptr || resources == nullptr || record->inUse != 1 || !CastsShadow(*record)) continue;
    DrawShadow(device, *app.modelDrawing, *record, *resources);
  }
  device.SetRenderState(RenderState::FillMode, FILL_SOLID);
}

void DrawOutlines(AppState& app) {
  if (app.device == nullptr || !app.modelDrawing) return;
  GraphicsDevice& device = *app.device;
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    const ModelRecord* record = SlotRecord(*app.models, slot);
    const SlotResources* resources = SlotResourcesOf(*app.models, slot);
    if (record == nullptr || resources == nullptr || record->inUse != 1 || record->outlineEnabled != 1)
      continue;
    DrawOutline(device, *app.modelDrawing, *record, *resources, app.modelTextures->slots[slot]);
  }
  // Each outline turns lighting off and takes its model's fill mode; without these resets a
  // wireframe model would leave the following 2D passes in wireframe.
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::FillMode, FILL_SOLID);
}

}  // namespace kq
