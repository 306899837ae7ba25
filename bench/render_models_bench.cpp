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
#include "grid_models.h"

namespace kq {
namespace {

using bench::MODELS;
using bench::Player;
using bench::SetUpModels;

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
  bench::DrawModelFrame(app, device, withModels);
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

// A model of MAX_FACES two-corner faces (lines) in a grid, drawn on the GL device. Argument 1:
// the model-slot pass, which draws each run of lines as one list; 0: the same lines drawn one
// call each, as DrawModelLine draws a single line, for comparison.
void BM_LineModelGl(benchmark::State& state) {
  std::string error;
  GlDevice* device = SharedGlDevice(error);
  if (device == nullptr) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  Player player(device);
  AppState& app = *player.app;
  SetFullCapacityFlag(*app.models);
  Model3_Init(*app.models, 0);
  ModelRecord& r = *SlotRecord(*app.models, 0);
  constexpr int SIDE = 100;
  r.vertexCount = r.normalCount = r.colorCount = r.uvCount = 2 * MAX_FACES;
  for (int f = 0; f < MAX_FACES; ++f) {
    const float x = static_cast<float>(f % SIDE) - SIDE / 2;
    const float y = static_cast<float>(f / SIDE) - SIDE / 2;
    for (int k = 0; k < 2; ++k) {
      const auto v = static_cast<size_t>(2 * f + k);
      r.positions[v] = {x + 0.6f * k, y + 0.3f * k, 0.0f};
      r.colors[v] = {255, 255, 255, 255};
    }
    Face& face = r.faces[static_cast<size_t>(f)];
    face.used = 1;
    face.cornerCount = 2;
    for (int k = 0; k < 2; ++k) {
      const auto v = static_cast<uint16_t>(2 * f + k);
      face.corners[k] = {v, v, v, v};
    }
  }
  r.faceCount = MAX_FACES;
  SetModelScale(*app.models, 0, 0.2f, 0.2f, 0.2f);
  SetCameraEye(app, 0.0f, 0.0f, -30.0f);
  SetCameraTarget(app, 0.0f, 0.0f, 0.0f);
  ApplyProjection(app);
  const bool batched = state.range(0) != 0;
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (batched) {
      bench::DrawModelFrame(app, *device);
    } else {
      device->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
      device->BeginScene();
      SetFrameRenderDefaults(*device);
      device->SetTransform(TransformKind::World, SlotResourcesOf(*app.models, 0)->worldMatrix);
      for (int f = 0; f < MAX_FACES; ++f) {
        ModelPointEnd ends[2];
        for (int k = 0; k < 2; ++k) {
          ends[k].position = r.positions[static_cast<size_t>(2 * f + k)];
          ends[k].r = ends[k].g = ends[k].b = ends[k].a = 255;
        }
        DrawModelLine(*device, ends[0], ends[1]);
      }
      device->EndScene();
    }
    device->ReadBackBuffer(pixels);
  }
  double covered = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
  state.counters["coveredPixels"] = covered;
  FreeAllModelSlots(*app.models);
}
BENCHMARK(BM_LineModelGl)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kq
