// Program creation and resets. (placeholder)
#include "script/script_program.h"

#include "app/app_state.h"

namespace kq {

void CreateProgram(AppState& app) { app.program = std::make_unique<ScriptProgram>(); }
void ResetProgram(AppState&) {}
void ResetRunState(ScriptProgram&) {}
bool ProgramEnded(const ScriptProgram&) { return true; }

}  // namespace kq
