// Draws and presents one frame after a batch of steps.
#pragma once

namespace kq {

struct AppState;

// The frame function: recovers a lost device, renders, presents. Without a device the frame is
// still completed: the screen-text table is emptied as the text pass would.
void PresentFrame(AppState& app);

}  // namespace kq
