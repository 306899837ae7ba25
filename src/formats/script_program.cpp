// Procedures and resets of the in-memory KQS program.
#include "formats/script_program.h"

#include <cstring>

#include "base/fixed_text.h"

namespace kq {

// Creates, finds and empties the procedure records of a script program and resets its run state.
// Procedures fill the table from index 0, with procedureCount as the next index to use; a record
// keeps its slot until a new one made there frees it, which ends any pointer to the old one.
// ClearProgram finishes through ResetRunState, and ProgramEnded judges that state through
// ProcedureAt and CommandCountOf.
ScriptProcedure* CreateProcedure(ScriptProgram& program, std::string_view name) {
  int index = program.procedureCount;
  if (index < 0 || index >= MAX_PROCEDURES) return nullptr;
  program.procedures[index] = std::make_unique<ScriptProcedure>();
  CopyToField(program.procedures[index]->name, name);
  program.procedureCount++;
  return program.procedures[index].get();
}

ScriptProcedure* ProcedureAt(const ScriptProgram& program, int32_t index) {
  if (index < 0 || index >= MAX_PROCEDURES) return nullptr;
  return program.procedures[index].get();
}

int32_t CommandCountOf(const ScriptProcedure* procedure) {
  if (procedure == nullptr || procedure->commandCount < 0) return 0;
  return procedure->commandCount < MAX_COMMANDS ? procedure->commandCount : MAX_COMMANDS;
}

void ClearProgram(ScriptProgram& program) {
  program.procedureCount = 0;
  // Needs the count already at 0, so that this procedure lands at index 0, the one ProgramEnded
  // treats as main.
  CreateProcedure(program, "メイン");
  // Walks the whole table, not just the count, which is now 1: records left at higher indices are
  // still reachable through ProcedureAt.
  for (auto& procedure : program.procedures) {
    if (!procedure) continue;
    procedure->commandCount = 0;
    for (ScriptCommand& command : procedure->commands) {
      command.opcode = 0;
      std::memset(command.text, 0, sizeof command.text);
      for (int k = 0; k < OPERAND_COUNT; ++k) {
        command.lit[k] = 0.0f;
        command.ref[k] = -1;
      }
    }
  }
  program.variableCount = 0;
  ResetRunState(program);
}

void ResetRunState(ScriptProgram& program) {
  program.run = ScriptRunState{};
  for (float& value : program.variableValues) value = 0.0f;
  std::memset(program.variableTexts, 0, sizeof program.variableTexts);
}

bool ProgramEnded(const ScriptProgram& program) {
  const ScriptRunState& run = program.run;
  const ScriptProcedure* procedure = ProcedureAt(program, run.currentProcedure);
  if (run.commandIndex < CommandCountOf(procedure)) return false;
  // A procedure that runs out with a caller waiting returns to it; otherwise nothing is left to run.
  return run.currentProcedure == 0 || run.returnDepth <= 0;
}

}  // namespace kq
