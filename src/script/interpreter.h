// Runs the KQS program: one call per fixed step, until Wait, program end or 1000 passes.
#pragma once

#include <cstdint>

namespace kq {

struct AppState;

constexpr int PASS_BUDGET = 1000;

// What a float that has no int32 value (NaN, or outside -2^31..2^31) converts to: outside every
// table, so the command that needed it ignores it.
constexpr int32_t INVALID_INTEGER = INT32_MIN;

// Truncates toward zero; false (out untouched) when the value has no int32 form.
bool TruncateToInt(float value, int32_t& out);
// Truncates toward zero; INVALID_INTEGER when the value has no int32 form.
int32_t TruncateOrInvalid(float value);

void RunScriptStep(AppState& app);

}  // namespace kq
