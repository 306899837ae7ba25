// The in-memory KQS program: fixed tables of procedures, commands and variables, and the run state
// the interpreter resumes from.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace kq {

constexpr int MAX_PROCEDURES = 100;
constexpr int MAX_COMMANDS = 1000;
constexpr int MAX_VARIABLES = 100;
constexpr int MAX_RETURN_DEPTH = 100;
constexpr int SCRIPT_TEXT_SIZE = 256;
constexpr int OPERAND_COUNT = 5;

struct ScriptCommand {
  int32_t opcode = 0;
  float lit[OPERAND_COUNT] = {};
  char text[SCRIPT_TEXT_SIZE] = {};
  int32_t aux[OPERAND_COUNT] = {};
  int32_t ref[OPERAND_COUNT] = {-1, -1, -1, -1, -1};
};

struct ScriptProcedure {
  char name[SCRIPT_TEXT_SIZE] = {};
  int32_t commandCount = 0;
  ScriptCommand commands[MAX_COMMANDS];
};

struct ScriptRunState {
  int32_t currentProcedure = 0;
  int32_t commandIndex = 0;
  int32_t returnDepth = 0;
  int32_t returnProcedures[MAX_RETURN_DEPTH] = {};
  int32_t returnCommands[MAX_RETURN_DEPTH] = {};
};

struct ScriptProgram {
  std::unique_ptr<ScriptProcedure> procedures[MAX_PROCEDURES];
  int32_t procedureCount = 0;
  int32_t variableCount = 0;
  char variableNames[MAX_VARIABLES][SCRIPT_TEXT_SIZE] = {};
  int32_t variableKinds[MAX_VARIABLES] = {};
  float variableValues[MAX_VARIABLES] = {};
  char variableTexts[MAX_VARIABLES][SCRIPT_TEXT_SIZE] = {};
  ScriptRunState run;
};

// The full reset of the record: main procedure "メイン" created, every command slot of every
// procedure record emptied (their auxiliary words stay), no variables, run state reset.
void ClearProgram(ScriptProgram& program);

// Procedure 0 (and the others) back to the start, every variable 0.0 and empty.
void ResetRunState(ScriptProgram& program);

// Whether the program has ended, so every further step ends at once: the main procedure has run
// out, or another procedure has run out with no caller to return to.
bool ProgramEnded(const ScriptProgram& program);

// Makes a fresh procedure at the index equal to the procedure count and counts it; none when the
// table is full.
ScriptProcedure* CreateProcedure(ScriptProgram& program, std::string_view name);

// The procedure record at `index`; none when the index is outside the table or no record exists.
ScriptProcedure* ProcedureAt(const ScriptProgram& program, int32_t index);

// The procedure's command count held to 0..MAX_COMMANDS; 0 for no procedure.
int32_t CommandCountOf(const ScriptProcedure* procedure);

}  // namespace kq
