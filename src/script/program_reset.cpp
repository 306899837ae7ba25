// Creating and fully resetting the application's KQS program.
#include "script/program_reset.h"

#include <memory>

#include "app/app_state.h"
#include "formats/script_program.h"
#include "scene/model_slots.h"

namespace kq {

void CreateProgram(AppState& app) { app.program = std::make_unique<ScriptProgram>(); }

void ResetProgram(AppState& app) {
  if (!app.program) return;
  ClearProgram(*app.program);
  FreeAllModelSlots(app);
}

}  // namespace kq
