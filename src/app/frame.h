// The frame on the application: what the frame pass draws from, gathered from the application
// state, and the frame function run after every batch of steps.
#pragma once

#include "render/render_frame.h"

namespace kq {

struct AppState;

// The frame pass's inputs on the application's tables; app.device must be set.
FrameInputs FrameInputsOf(AppState& app);

// The model passes' inputs on the application's tables.
ModelPassInputs ModelPassInputsOf(AppState& app);

// Draws one frame; nothing while a video plays or without a device. Returns 0 in every case.
int RenderFrame(AppState& app);

// Draws the media window's video picture as one frame (app.device must be set). False when the
// scene could not begin.
bool RenderVideoFrame(AppState& app);

// The frame function: sets up a newly made device, recovers a lost one, renders, presents, and notes
// a loss that presenting reports. While the media window shows a clip, the frame is the clip's
// picture: instead of the scene when the clip freezes it, over the scene drawn as usual when not.
// No frame is drawn while the device is lost; the steps go on meanwhile. Without a device the frame
// is still completed: the screen-text table is kept in app.lastFrameText and emptied, as the text
// pass would.
void PresentFrame(AppState& app);

}  // namespace kq
