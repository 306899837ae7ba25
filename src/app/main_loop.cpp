// Main loop and the work of one fixed step.
#include "app/main_loop.h"

#include "app/app_state.h"
#include "app/frame.h"
#include "app/media_control.h"
#include "app/movie_control.h"
#include "app/scene_camera.h"
#include "app/script_host.h"
#include "app/shell.h"
#include "app/step_animations.h"
#include "app/window_events.h"

namespace kq {

void PerStepUpdate(AppState& app) {
  if (app.movieState != 0) {
    SetBackgroundColour(app.scene, 128, 128, 128);
    if (app.movieState == 2) {
      app.movieState = 0;
      StopMovie(app);
    }
  } else {
    SetBackgroundColour(app.scene, 128, 128, 128);
    if (app.runMode == RUN_PROGRAM) {
      RunScriptStep(app);
    } else {
      SetCameraEye(app, 0.0f, 0.0f, -15.0f * CAMERA_DISTANCE_FACTOR);
      SetCameraTarget(app, 0.0f, 0.0f, 0.0f);
    }
  }
  SetLightColour(app.scene, 1.0f, 1.0f, 1.0f);
  SetLightPosition(app.scene, -500.0f, 500.0f, -500.0f);
  SetAmbientColour(app.scene, 0.15f, 0.15f, 0.15f);
}

void RunStepBatch(AppState& app, int count) {
  for (int i = count - 1; i >= 0; --i) {
    app.frame.stepsRemaining = i;
    app.stepCount++;
    if (app.stepObserver != nullptr) app.stepObserver(app, app.stepObserverContext);
    PerStepUpdate(app);
    // While a video covers the scene, the scene stands still.
    if (!app.videoPlaying) StepAnimations(app);
    AdvanceFadeLevel(app.frame);
    SetFadeValue(app.scene, app.frame.fadeLevel);
  }
  app.frame.stepsRemaining = 0;
  PresentFrame(app);
}

bool MainLoopIteration(AppState& app) {
  if (app.quit) return false;
  ShellEvent event;
  bool taken = IsActive(app.frame) ? app.shell->PollEvent(event) : app.shell->WaitEvent(event);
  if (taken) {
    HandleShellEvent(app, event);
    return !app.quit;
  }
  if (!IsActive(app.frame)) {
    // Nothing can wake an inactive loop whose shell has no events left: stop rather than spin.
    app.quit = true;
    return false;
  }
  if (app.frame.deviceLost) app.clock->SleepMilliseconds(100);
  UpdateFrameClock(app.frame, *app.clock);
  int steps = TakeSteps(app.frame);
  // The video picture follows the clock; an ended clip or MIDI file gives the stop notification.
  UpdateMedia(app);
  if (steps > 0) RunStepBatch(app, steps);
  app.clock->SleepMilliseconds(1);
  return !app.quit;
}

void RunMainLoop(AppState& app) {
  while (MainLoopIteration(app)) {
  }
}

}  // namespace kq
