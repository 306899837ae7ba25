// Creating the application's KQS program and its full reset, which frees the model slots too.
#pragma once

namespace kq {

struct AppState;

// Creates the (empty) program of the application state.
void CreateProgram(AppState& app);

// The full reset: main procedure "メイン" created, every command slot emptied, no variables, run
// state reset, every model slot freed. Does nothing while no program exists.
void ResetProgram(AppState& app);

}  // namespace kq
