// Creating and fully resetting the KQS program.
#include "script/program_reset.h"

#include "formats/script_program.h"
#include "scene/model_slots.h"

namespace kq {

std::unique_ptr<ScriptProgram> CreateProgram() { return std::make_unique<ScriptProgram>(); }

void ResetProgram(ScriptProgram* program, ModelSlotTable& models) {
  if (program == nullptr) return;
  ClearProgram(*program);
  FreeAllModelSlots(models);
}

}  // namespace kq
