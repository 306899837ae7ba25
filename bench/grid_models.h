// The benchmarks' model workload: 16 full-capacity grid models (10 000 quads each) skinned to a
// bone chain, in front of the default camera, on any device.
#pragma once

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/frame.h"
#include "app/scene_camera.h"
#include "app/step_animations.h"
#include "base/clock.h"
#include "formats/model_record.h"
#include "render/model_drawing.h"
#include "render/render_frame.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"

namespace kq {
namespace bench {

constexpr int MODELS = 16;
constexpr int GRID = 100;  // GRID x GRID quads: MAX_FACES faces
constexpr int BONES = 9;   // the root and a chain of eight bones along x
static_assert(GRID * GRID == MAX_FACES);

// A full-capacity grid model centred on its origin, skinned to a bone chain along x so that the
// faces where the bone changes are mixed (drawn from the CPU arrays in draw mode 3).
inline void BuildGridModel(AppState& app, int slot, int drawMode) {
  SetFullCapacityFlag(*app.models);
  Model3_Init(*app.models, slot);
  ModelRecord& r = *SlotRecord(*app.models, slot);
  const int columns = GRID + 1;
  const int vertices = columns * columns;
  r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(vertices);
  const float segment = static_cast<float>(GRID) / (BONES - 1);
  for (int y = 0; y <= GRID; ++y) {
    for (int x = 0; x <= GRID; ++x) {
      const int v = y * columns + x;
      r.positions[v] = {static_cast<float>(x - GRID / 2), static_cast<float>(y - GRID / 2), 0.0f};
      r.normals[v] = {0.0f, 0.0f, -1.0f};
      r.colors[v] = {255, 255, 255, 255};
      r.uvs[v] = {x / static_cast<float>(GRID), y / static_cast<float>(GRID)};
      const int bone = std::min(BONES - 1, 1 + static_cast<int>(x / segment));
      r.skin[v] = {static_cast<uint16_t>(bone), static_cast<uint16_t>(bone > 1 ? bone - 1 : bone),
                   (x % 6 == 0) ? 1.0f : 0.75f, 0};
    }
  }
  int f = 0;
  for (int y = 0; y < GRID; ++y) {
    for (int x = 0; x < GRID; ++x) {
      const auto v = static_cast<uint16_t>(y * columns + x);
      const uint16_t corners[4] = {v, static_cast<uint16_t>(v + columns),
                                   static_cast<uint16_t>(v + columns + 1), static_cast<uint16_t>(v + 1)};
      Face& face = r.faces[f++];
      face.used = 1;
      face.cornerCount = 4;
      face.group = 0;
      face.normal = {0.0f, 0.0f, -1.0f};
      for (int c = 0; c < 4; ++c) face.corners[c] = {corners[c], corners[c], corners[c], corners[c]};
    }
  }
  r.faceCount = f;
  r.boneCount = BONES;
  for (int b = 0; b < BONES; ++b) {
    r.bones[b].parent = b > 1 ? b - 1 : 0;
    r.boneRest[b].position = {b == 1 ? -GRID / 2.0f : segment, 0.0f, 0.0f};
  }
  r.animated = 1;
  r.drawMode = drawMode;  // as the draw-mode setter leaves it on a device with vertex blending
  r.drawModeChanged = 1;
  // Sixteen models of 100 x 100 units in a 4 x 4 arrangement in front of the default camera.
  SetModelScale(*app.models, slot, 0.05f, 0.05f, 0.05f);
  SetModelPosition(*app.models, slot, (slot % 4 - 1.5f) * 5.5f, (slot / 4 - 1.5f) * 5.5f, 0.0f);
}

struct Player {
  explicit Player(GraphicsDevice* device) {
    Platform platform;
    platform.clock = &clock;
    platform.device = device;
    app = std::make_unique<AppState>(platform);
  }
  VirtualClock clock;
  std::unique_ptr<AppState> app;
};

// Builds the models, their buffers and one deformed frame; returns the triangles one pass draws.
inline int64_t SetUpModels(AppState& app, int drawMode) {
  for (int slot = 0; slot < MODELS; ++slot) BuildGridModel(app, slot, drawMode);
  DeformModels(app);
  SetCameraEye(app, 0.0f, 0.0f, -30.0f);
  SetCameraTarget(app, 0.0f, 0.0f, 0.0f);
  ApplyProjection(app);
  return int64_t{MODELS} * MAX_FACES * 2;
}

// One frame's 3D part: clear, the frame's material and light, and the model-slot pass.
inline void DrawModelFrame(AppState& app, GraphicsDevice& device, bool withModels = true) {
  device.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  device.SetMaterial(MakeFrameMaterial());
  device.SetLight(SCENE_LIGHT_INDEX, MakeSceneLight(app.scene));
  device.LightEnable(SCENE_LIGHT_INDEX, true);
  device.BeginScene();
  SetFrameRenderDefaults(device);
  if (withModels) DrawModelSlots(device, ModelPassInputsOf(app));
  device.EndScene();
}

}  // namespace bench
}  // namespace kq
