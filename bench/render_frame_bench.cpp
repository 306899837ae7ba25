// Whole frames and the text pass through the GL device on the offscreen context (Mesa's software
// rasterizer where no GPU exists), and the text pass's own CPU cost on the recording device.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/display_control.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "display/display_device.h"
#include "display/frame_presentation.h"
#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "render/render_frame.h"
#include "render/screen_text.h"
#include "render/text_pass.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

struct GlSetup {
  std::unique_ptr<EglContext> context;
  std::unique_ptr<GlDevice> device;
  std::string error;

  explicit GlSetup(bool multisample) {
    context = EglContext::Create(error);
    if (context != nullptr) device = GlDevice::Create({640, 480, multisample}, error);
  }
};

// 127 entries of `characters` bytes each (at most 24), alternately half-width and full-width text,
// as a busy script prints them.
void PrintBusyTable(AppState& app, int characters) {
  const std::string halfWidth = "Entry text number 012345";
  const std::string fullWidth =
      "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7"
      "\x81\x42\x93\xfa";
  for (int i = 0; i < MAX_SCREEN_TEXT; ++i) {
    std::string text = i % 2 == 0 ? halfWidth.substr(0, characters) : fullWidth.substr(0, characters);
    PrintText(app.text, app.frame.stepsRemaining, (i % 4) * 160, (i / 4) * 15, text);
  }
}

// The demo program after its fade-in, drawn frame after frame; the step between frames refills the
// text table. Argument: 1 for a multisampled back buffer (the player's choice), 0 for none.
void BM_DemoFrameOnGl(benchmark::State& state) {
  GlSetup gl(state.range(0) != 0);
  if (gl.device == nullptr) {
    state.SkipWithError(gl.error.c_str());
    return;
  }
  testing::TestApp player(std::string(KQ_DEMO_DIR) + "/program");
  player->device = gl.device.get();
  // Without the demo's content the player starts with an empty scene, which is no demo frame.
  if (!StartApplication(*player) || player->runMode != RUN_PROGRAM) {
    state.SkipWithError("the demo program did not start (is the kq_demo content built?)");
    return;
  }
  if (state.range(0) == 0) ChooseAntialiasing(*player, false);
  for (int i = 0; i < 60; ++i) RunStepBatch(*player, 1);
  for (auto _ : state) {
    RunStepBatch(*player, 1);
    glFinish();  // the frame is done only once the rasterizer has drawn it
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  player->device = nullptr;
}
BENCHMARK(BM_DemoFrameOnGl)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text pass with a full table, glyphs already in the atlas, drawn and finished on the GL device.
// Argument: bytes per entry (a full-width character takes two).
void BM_TextPass127OnGl(benchmark::State& state) {
  GlSetup gl(false);
  if (gl.device == nullptr) {
    state.SkipWithError(gl.error.c_str());
    return;
  }
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  player->device = gl.device.get();
  InitialiseDisplayDevice(*player);
  CreateTextFont(*player, 1.0f);
  SetFrameRenderDefaults(*gl.device);
  for (auto _ : state) {
    PrintBusyTable(*player, static_cast<int>(state.range(0)));
    DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
    glFinish();
  }
  player->device = nullptr;
}
BENCHMARK(BM_TextPass127OnGl)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same pass on a device that records nothing: decoding, layout and vertex building alone.
void BM_TextPass127Cpu(benchmark::State& state) {
  RecordingDevice device;
  device.keepCalls = false;
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  player->device = &device;
  InitialiseDisplayDevice(*player);
  CreateTextFont(*player, 1.0f);
  for (auto _ : state) {
    PrintBusyTable(*player, static_cast<int>(state.range(0)));
    DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
  }
  player->device = nullptr;
}
BENCHMARK(BM_TextPass127Cpu)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kq
