// The frame on the application.
#include "app/frame.h"

#include "app/app_state.h"
#include "app/display_control.h"
#include "display/frame_presentation.h"
#include "media/media_player.h"
#include "media/media_state.h"
#include "render/video_frame_pass.h"

namespace kq {

FrameInputs FrameInputsOf(AppState& app) {
  return FrameInputs{
      *app.device,       app.scene,        ModelPassInputsOf(app), *app.kqb,   *app.kqbTextures,
      *app.kqa,          *app.images,      *app.imageTextures,     *app.movie, app.movieState == 1,
      TextTargetOf(app), app.lastFrameText};
}

ModelPassInputs ModelPassInputsOf(AppState& app) {
  return ModelPassInputs{*app.models, *app.modelTextures, *app.modelBuffers, *app.modelDrawing};
}

int RenderFrame(AppState& app) {
  if (app.videoPlaying || app.device == nullptr) return 0;
  return RenderFrame(FrameInputsOf(app));
}

bool RenderVideoFrame(AppState& app) {
  return RenderVideoFrame(*app.device, *app.videoTexture, app.media->frame);
}

void PresentFrame(AppState& app) {
  PrepareDisplayDevice(app);
  if (app.device == nullptr) {
    app.lastFrameText.assign(app.text.entries, app.text.entries + app.text.count);
    app.text.count = 0;
    app.frameCount++;
    return;
  }
  // A frame that is not drawn drops the text of its step: it must not pile up for the next one.
  const LostDeviceCheck check = CheckLostDevice(*app.device, app.frame.deviceLost);
  if (check != LostDeviceCheck::Draw) {
    if (check == LostDeviceCheck::Reset) ResetDisplayDevice(app);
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
  PresentBackBuffer(*app.device, app.frame.deviceLost);
  app.frameCount++;
}

}  // namespace kq
