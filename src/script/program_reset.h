// Creating the KQS program and its full reset, which frees the model slots too.
#pragma once

#include <memory>

namespace kq {

struct ModelSlotTable;
struct ScriptProgram;

// A new (empty) program.
std::unique_ptr<ScriptProgram> CreateProgram();

// The full reset: main procedure "メイン" created, every command slot emptied, no variables, run
// state reset, every model slot freed. Does nothing while no program exists (null).
void ResetProgram(ScriptProgram* program, ModelSlotTable& models);

}  // namespace kq
