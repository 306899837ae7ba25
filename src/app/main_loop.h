// The main loop: events between batches, fixed steps while active, one frame per batch.
#pragma once

namespace kq {

struct AppState;

// Runs until the window is closed.
void RunMainLoop(AppState& app);

// One iteration of the loop: either dispatches one waiting event, or turns the elapsed time into a
// batch of steps followed by one frame. Returns false once the player has quit.
bool MainLoopIteration(AppState& app);

// Runs `count` steps with stepsRemaining counting down to 0, then presents one frame.
void RunStepBatch(AppState& app, int count);

// The per-step update: movie stop, interpreter or default camera, default light.
void PerStepUpdate(AppState& app);

}  // namespace kq
