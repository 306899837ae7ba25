// Interpreter. (placeholder)
#include "script/interpreter.h"

#include "app/app_state.h"

namespace kq {

void RunScriptStep(AppState&) {}

}  // namespace kq
