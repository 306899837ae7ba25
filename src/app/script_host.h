// The KQS interpreter's host on the application: its tables, and the loads, messages and device
// view it calls back for.
#pragma once

#include "script/interpreter.h"

namespace kq {

struct AppState;

// The host on `app`'s tables; the callbacks work on `app`.
ScriptHost ScriptHostOf(AppState& app);

// One interpreter step on the application's program (nothing while there is none).
void RunScriptStep(AppState& app);

}  // namespace kq
