// KQS reader. (placeholder)
#include "script/kqs_reader.h"

#include "app/app_state.h"

namespace kq {

void ReadProgram(ScriptProgram&, std::span<const uint8_t>) {}
void ReadProgramFile(AppState&) {}

}  // namespace kq
