// What putting a frame on the window costs on the GL side: the back buffer resolved (when
// multisampled) and copied, flipped, into a framebuffer of the window's size, on the offscreen
// context (Mesa's software rasterizer where no GPU exists). The clear alone is the baseline.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "display/graphics_device.h"
#include "gl/egl_context.h"
#include "gl/gl_device.h"

namespace kq {
namespace {

// A device with a back buffer of width x height and a framebuffer of the same size standing in for
// the window's.
struct PresentSetup {
  std::unique_ptr<EglContext> context;
  std::unique_ptr<GlDevice> device;
  std::string error;
  GLuint target = 0;
  GLuint colour = 0;

  PresentSetup(int width, int height, bool multisample) {
    context = EglContext::Create(error);
    if (context == nullptr) return;
    device = GlDevice::Create({width, height, multisample}, error);
    if (device == nullptr) return;
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    device->Clear(CLEAR_TARGET, 0xFF808080u, 1.0f);  // binds the back buffer again
  }
  ~PresentSetup() {
    if (device == nullptr) return;
    glDeleteFramebuffers(1, &target);
    glDeleteRenderbuffers(1, &colour);
  }
};

// Arguments: width, height, 1 for a multisampled back buffer (the player's choice), 1 to present.
void BM_ClearAndPresent(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool present = state.range(3) != 0;
  PresentSetup gl(width, height, state.range(2) != 0);
  if (gl.device == nullptr) {
    state.SkipWithError(gl.error.c_str());
    return;
  }
  uint32_t shade = 0;
  for (auto _ : state) {
    gl.device->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u | (shade++ & 0xFF), 1.0f);
    gl.device->Present();
    if (present) gl.device->BlitTo(gl.target, width, height);
    glFinish();
  }
}
BENCHMARK(BM_ClearAndPresent)
    ->ArgNames({"width", "height", "msaa", "present"})
    ->ArgsProduct({{640}, {480}, {0, 1}, {0, 1}})
    ->ArgsProduct({{1280}, {960}, {1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace kq
