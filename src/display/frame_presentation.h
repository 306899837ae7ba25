// Draws and presents one frame after a batch of steps.
#pragma once

namespace kq {

struct AppState;

// The frame function: sets up a newly made device, recovers a lost one, renders, presents, and notes
// a loss that presenting reports. While the media window shows a clip, the frame is the clip's
// picture: instead of the scene when the clip freezes it, over the scene drawn as usual when not.
// No frame is drawn while the device is lost; the steps go on meanwhile. Without a device the frame
// is still completed: the screen-text table is kept in app.lastFrameText and emptied, as the text
// pass would.
void PresentFrame(AppState& app);

}  // namespace kq
