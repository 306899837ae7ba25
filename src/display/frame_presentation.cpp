// Frame presentation.
#include "display/frame_presentation.h"

#include "app/app_state.h"
#include "display/display_device.h"
#include "display/graphics_device.h"
#include "media/media_player.h"
#include "render/render_frame.h"
#include "render/video_frame_pass.h"

namespace kq {
namespace {

// Whether the device can draw now; a device that became ready to reset is reset (and draws from the
// next frame on).
bool RecoverLostDevice(AppState& app) {
  if (!app.frame.deviceLost) return true;
  switch (app.device->TestCooperativeLevel()) {
    case DeviceStatus::Lost:
      return false;
    case DeviceStatus::NotReset:
      ResetDisplayDevice(app);
      return false;
    case DeviceStatus::Ok:
      app.frame.deviceLost = false;
      return true;
  }
  return false;
}

}  // namespace

void PresentFrame(AppState& app) {
  PrepareDisplayDevice(app);
  if (app.device == nullptr) {
    app.lastFrameText.assign(app.text.entries, app.text.entries + app.text.count);
    app.text.count = 0;
    app.frameCount++;
    return;
  }
  // A frame that is not drawn drops the text of its step: it must not pile up for the next one.
  if (!RecoverLostDevice(app)) {
    app.text.count = 0;
    return;
  }
  // A clip's picture covers the whole client area. A clip that freezes the scene leaves it undrawn;
  // any other is drawn over a scene that runs on behind it.
  if (app.videoPlaying) {
    RenderVideoFrame(app);
  } else {
    RenderFrame(app);
    if (MediaShowsClip(*app.media)) RenderVideoFrame(app);
  }
  app.text.count = 0;  // also when the scene could not begin
  if (app.device->Present() == DeviceStatus::Lost) app.frame.deviceLost = true;
  app.frameCount++;
}

}  // namespace kq
