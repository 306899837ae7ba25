// The model-slot pass for 16 full-capacity models (10 000 quads each) in draw modes 0 and 3: on the
// recording device with call recording off (the CPU cost of building and issuing the draws), and
// through the GL device in an offscreen context where the machine has one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame.h"
#include "app/scene_camera.h"
#include "app/step_animations.h"
#include "base/clock.h"
#include "formats/model_record.h"
#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "render/model_drawing.h"
#include "render/render_frame.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

constexpr int MODELS = 16;
constexpr int GRID = 100;  // GRID x GRID quads: MAX_FACES faces
constexpr int BONES = 9;   // the root and a chain of eight bones along x
static_assert(GRID * GRID == MAX_FACES);

// A full-capacity grid model centred on its origin, skinned to a bone chain along x so that the
// faces where the bone changes are mixed (drawn from the CPU arrays in draw mode 3).
void BuildGridModel(AppState& app, int slot, int drawMode) {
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
int64_t SetUpModels(AppState& app, int drawMode) {
  for (int slot = 0; slot < MODELS; ++slot) BuildGridModel(app, slot, drawMode);
  DeformModels(app);
  SetCameraEye(app, 0.0f, 0.0f, -30.0f);
  SetCameraTarget(app, 0.0f, 0.0f, 0.0f);
  ApplyProjection(app);
  return int64_t{MODELS} * MAX_FACES * 2;
}

// Faces of slot 0 drawn from the CPU arrays: all of them in draw mode 0, the mixed ones in mode 3.
double CpuFaces(AppState& app) {
  const SlotResources* resources = SlotResourcesOf(*app.models, 0);
  const BonePairBatches* batches = resources->buffers.bonePairBatches.get();
  if (batches == nullptr) return MAX_FACES;
  double count = 0;
  for (uint8_t flag : batches->mixedFaceFlags) count += flag != 0 ? 1 : 0;
  return count;
}

void BM_DrawModelSlotsRecording(benchmark::State& state) {
  RecordingDevice device;
  device.keepCalls = false;
  Player player(&device);
  const int64_t triangles = SetUpModels(*player.app, static_cast<int>(state.range(0)));
  for (auto _ : state) DrawModelSlots(*player.app->device, ModelPassInputsOf(*player.app));
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["refusedDraws"] = device.RefusedDraws();
  state.counters["cpuFacesPerModel"] = CpuFaces(*player.app);
}
BENCHMARK(BM_DrawModelSlotsRecording)->ArgName("drawMode")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// One offscreen context and GL device for the whole run; null where the machine has none.
GlDevice* SharedGlDevice(std::string& error) {
  static std::unique_ptr<EglContext> context;
  static std::unique_ptr<GlDevice> device;
  static std::string reason;
  if (!context && reason.empty()) {
    context = EglContext::Create(reason);
    if (context) device = GlDevice::Create(PresentParameters{}, reason);
    if (!device && reason.empty()) reason = "no GL device";
  }
  error = reason;
  return device.get();
}

// One frame's 3D part on the GL device, read back so that the timing includes the GPU work.
void DrawGlFrame(AppState& app, GlDevice& device, bool withModels, std::vector<uint8_t>& pixels) {
  device.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  device.SetMaterial(MakeFrameMaterial());
  device.SetLight(SCENE_LIGHT_INDEX, MakeSceneLight(app.scene));
  device.LightEnable(SCENE_LIGHT_INDEX, true);
  device.BeginScene();
  SetFrameRenderDefaults(device);
  if (withModels) DrawModelSlots(*app.device, ModelPassInputsOf(app));
  device.EndScene();
  device.ReadBackBuffer(pixels);
}

void BM_DrawModelSlotsGl(benchmark::State& state) {
  std::string error;
  GlDevice* device = SharedGlDevice(error);
  if (device == nullptr) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  const int drawMode = static_cast<int>(state.range(0));
  Player player(device);
  const int64_t triangles = drawMode >= 0 ? SetUpModels(*player.app, drawMode) : 0;
  std::vector<uint8_t> pixels;
  for (auto _ : state) DrawGlFrame(*player.app, *device, drawMode >= 0, pixels);
  state.SetItemsProcessed(state.iterations() * triangles);
  // Share of the frame the models cover: the same in both draw modes when the paths agree.
  double covered = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
  state.counters["coveredPixels"] = covered;
  FreeAllModelSlots(*player.app->models);  // the shared device outlives this player
}
// drawMode -1: the frame without models (clear, states and read-back), for reference.
BENCHMARK(BM_DrawModelSlotsGl)->ArgName("drawMode")->Arg(-1)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kq
