// Runs the KQS program: one call per fixed step, until Wait, program end or 1000 passes.
#pragma once

namespace kq {

struct AppState;

constexpr int PASS_BUDGET = 1000;

void RunScriptStep(AppState& app);

}  // namespace kq
