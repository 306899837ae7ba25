// Program resets: the full reset empties every command of every procedure record and recreates
// the main procedure; the run-state reset clears the variables.
#include "script/program_reset.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/fixed_text.h"
#include "formats/script_program.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

TEST(ScriptProgram, FullResetEmptiesEveryProcedureAndKeepsAuxiliaryWords) {
  auto models = std::make_unique<ModelSlotTable>();  // large: on the heap
  std::unique_ptr<ScriptProgram> owned;
  ResetProgram(owned.get(), *models);  // no program yet: nothing happens
  EXPECT_EQ(owned, nullptr);

  owned = CreateProgram();
  ResetProgram(owned.get(), *models);
  ScriptProgram& program = *owned;
  EXPECT_EQ(program.procedureCount, 1);
  EXPECT_EQ(FieldText(program.procedures[0]->name), "メイン");

  ScriptProcedure* second = CreateProcedure(program, "second");
  ASSERT_NE(second, nullptr);
  for (ScriptProcedure* procedure : {program.procedures[0].get(), second}) {
    procedure->commandCount = 3;
    ScriptCommand& command = procedure->commands[999];
    command.opcode = 9;
    command.lit[4] = 2.0f;
    command.ref[4] = 5;
    command.aux[1] = 77;
    CopyToField(command.text, "model.kqp");
  }
  program.variableCount = 4;
  program.variableValues[3] = 1.0f;
  CopyToField(program.variableTexts[3], "text");
  program.run.commandIndex = 12;
  program.run.returnDepth = 3;
  program.run.returnProcedures[2] = 1;

  ResetProgram(owned.get(), *models);
  EXPECT_EQ(program.procedureCount, 1);
  EXPECT_EQ(program.variableCount, 0);
  EXPECT_EQ(program.variableValues[3], 0.0f);
  EXPECT_EQ(FieldText(program.variableTexts[3]), "");
  EXPECT_EQ(program.run.commandIndex, 0);
  EXPECT_EQ(program.run.returnDepth, 0);
  EXPECT_EQ(program.run.returnProcedures[2], 0);
  ASSERT_NE(program.procedures[1], nullptr);  // the record stays, emptied
  for (int p = 0; p < 2; ++p) {
    const ScriptProcedure& procedure = *program.procedures[p];
    EXPECT_EQ(procedure.commandCount, 0) << p;
    const ScriptCommand& command = procedure.commands[999];
    EXPECT_EQ(command.opcode, 0) << p;
    EXPECT_EQ(command.lit[4], 0.0f) << p;
    EXPECT_EQ(command.ref[4], -1) << p;
    EXPECT_EQ(command.aux[1], p == 0 ? 0 : 77) << p;  // the main record is new; the other kept its word
    EXPECT_EQ(FieldText(command.text), "") << p;
  }
}

TEST(ScriptProgram, CreateProcedureStopsAtTheCapacity) {
  ScriptProgram program;
  for (int i = 0; i < MAX_PROCEDURES; ++i) ASSERT_NE(CreateProcedure(program, "p"), nullptr);
  EXPECT_EQ(CreateProcedure(program, "one too many"), nullptr);
  EXPECT_EQ(program.procedureCount, MAX_PROCEDURES);
}

}  // namespace
}  // namespace kq
