// The model-slot pass: every loaded model slot drawn with its placement, states and textures, by
// the path of its draw mode (triangles built each frame, device buffers, or device-blended batches).
#pragma once

#include <cstdint>

#include "base/math_types.h"
#include "display/device_types.h"
#include "formats/model_record.h"

namespace kq {

struct AppState;
struct SlotResources;
class GraphicsDevice;

// The slot whose front triangles are drawn pushed out along their normals and fully transparent.
inline constexpr int INVISIBLE_FRONT_SLOT = 60;

// Draws the occupied model slots in slot order (called by the frame render pass).
void DrawModelSlots(AppState& app);

// Draws one slot's model; the world transform must already be the slot's world matrix, and is so
// again afterwards.
void DrawModel(AppState& app, int slot);

// Fill and shade mode of a group's display mode: 1 points, 2 wireframe, 3 solid flat, 4 and 5
// solid Gouraud; other values change nothing.
void ApplyGroupDisplayMode(GraphicsDevice& device, int displayMode);

// A model's fill mode: 0 points, 1 wireframe, 2 and 3 solid; other values change nothing.
void ApplyModelFillMode(GraphicsDevice& device, int fillMode);

// One point or line end: model-space position, colour channels 0..255 and texture coordinates.
struct ModelPointEnd {
  Vec3 position;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  int32_t a = 0;
  float u = 0.0f;
  float v = 0.0f;
};

// Unlit single points and lines; both switch lighting back on afterwards.
void DrawModelPoint(GraphicsDevice& device, const ModelPointEnd& point);
void DrawModelLine(GraphicsDevice& device, const ModelPointEnd& end0, const ModelPointEnd& end1);

// What the passes read per corner, indices outside their arrays reading as zero. The current
// position and corner normal come from the deformed arrays of an animated model, else from the
// rest positions and the normal table.
Vec3 CurrentPosition(const ModelRecord& record, const FaceCorner& corner);
Vec3 CurrentCornerNormal(const ModelRecord& record, const FaceCorner& corner);
// The corner's diffuse colour packed A R G B.
uint32_t CornerDiffuse(const ModelRecord& record, const Face& face, const FaceCorner& corner);

}  // namespace kq
