// Script interpreter: opcode effects, branches, calls and returns, the pass budget, Wait and the
// end of the program, and indexes outside the tables.
#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "app/script_host.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/script_program.h"
#include "script/program_reset.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr int LIT = -1;

ScriptCommand Command(int32_t opcode, std::array<float, 5> lit = {},
                      std::array<int32_t, 5> ref = {-1, -1, -1, -1, -1}, std::string_view text = {}) {
  ScriptCommand command;
  command.opcode = opcode;
  for (int k = 0; k < 5; ++k) {
    command.lit[k] = lit[k];
    command.ref[k] = ref[k];
  }
  if (!text.empty()) CopyToField(command.text, text);
  return command;
}

ScriptCommand SetVar(float index, float value) { return Command(3, {index, 0, value, 0, 0}); }
// variable[target] = left op right, each operand a literal or (ref >= 0) a variable.
ScriptCommand Calc(int32_t target, float left, float op, float right, int32_t leftRef = LIT,
                   int32_t rightRef = LIT) {
  return Command(4, {0, 0, left, op, right}, {target, -1, leftRef, -1, rightRef});
}
ScriptCommand If(float x, float comparison, float y, float elseTarget) {
  return Command(5, {0, x, comparison, y, elseTarget});
}
ScriptCommand IfKey(float key, float elseTarget) { return Command(19, {0, key, elseTarget, 0, 0}); }
ScriptCommand Jump(float procedure, float index, float callFlag = 0.0f) {
  return Command(21, {procedure, index, callFlag, 0, 0});
}
ScriptCommand Call(float procedure, float index = 0.0f) { return Jump(procedure, index, 1.0f); }
ScriptCommand Wait() { return Command(22); }
ScriptCommand Text(float x, float y, std::string_view text) {
  return Command(6, {x, y, 0, 0, 0}, {-1, -1, -1, -1, -1}, text);
}

class InterpreterTest : public ::testing::Test {
 protected:
  InterpreterTest() : player(dir.Path()) {
    app().program = CreateProgram();
    ResetProgram(app().program.get(), *app().models);
  }

  AppState& app() { return *player; }
  ScriptProgram& program() { return *app().program; }
  float Var(int index) { return program().variableValues[index]; }
  const ScriptRunState& Run() { return program().run; }

  // Appends commands to procedure `index`, creating the procedures up to it.
  void Add(int index, std::initializer_list<ScriptCommand> commands) {
    while (program().procedureCount <= index) CreateProcedure(program(), "p");
    ScriptProcedure& procedure = *program().procedures[index];
    for (const ScriptCommand& command : commands) procedure.commands[procedure.commandCount++] = command;
  }
  void Step() { RunScriptStep(app()); }

  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(InterpreterTest, CalcOperatorsAndRemainderSigns) {
  struct Case {
    float left;
    float op;
    float right;
    float expected;
  } cases[] = {
      {2.5f, 1, 1.25f, 3.75f},          {2.5f, 2, 4.0f, -1.5f}, {2.5f, 3, 4.0f, 10.0f},
      {2.5f, 4, 2.0f, 1.25f},           {2.5f, 5, 2.0f, 0.0f},  {-7.0f, 5, 2.0f, -1.0f},
      {7.0f, 5, -2.0f, 1.0f},           {7.9f, 5, 2.9f, 1.0f},  {-7.9f, 5, 2.9f, -1.0f},
      {1.0f, 4.9f, 2.0f, 0.5f},          // the operator truncates: 4.9 divides
      {-2147483648.0f, 5, -1.0f, 0.0f},  // no INT32_MIN % -1 overflow
  };
  for (const Case& c : cases) {
    ResetRunState(program());
    program().procedures[0]->commandCount = 0;
    Add(0, {Calc(4, c.left, c.op, c.right)});
    Step();
    EXPECT_EQ(Var(4), c.expected) << c.left << " op " << c.op << " " << c.right;
  }
}

TEST_F(InterpreterTest, CalcWithoutADefinedResultLeavesTheTargetUnchanged) {
  struct Case {
    float left;
    float op;
    float right;
  } cases[] = {
      {7.0f, 5, 0.0f}, {7.0f, 5, 0.9f},   {7.0f, 5, -0.5f},  // remainder by a divisor that truncates to 0
      {NaN, 5, 2.0f},  {7.0f, 5, 3e9f},   {7.0f, 0, 1.0f},   // unconvertible operands, unknown operators
      {7.0f, 6, 1.0f}, {7.0f, NaN, 1.0f},
  };
  for (const Case& c : cases) {
    ResetRunState(program());
    program().procedures[0]->commandCount = 0;
    Add(0, {SetVar(4, 42.0f), Calc(4, c.left, c.op, c.right)});
    Step();
    EXPECT_EQ(Var(4), 42.0f) << c.left << " op " << c.op << " " << c.right;
  }
}

TEST_F(InterpreterTest, OperandsComeFromVariablesWhenTheirRefIsSet) {
  // The example program: v3 = 2.5, v4 = v3 % 2 = 0, v5 = v3 / 2 = 1.25.
  Add(0, {SetVar(3, 2.5f), Calc(4, 0, 5, 2.0f, 3), Calc(5, 99, 4, 2.0f, 3),
          Command(16, {0, 1, 2, 3, 0}, {-1, -1, 7, -1, -1}),
          Command(17, {0, 4, 5, 6, 0}, {-1, 3, 150, -1, -1})});
  program().variableValues[7] = 0.0f;
  Step();
  EXPECT_EQ(Var(4), 0.0f);
  EXPECT_EQ(Var(5), 1.25f);
  // CameraEye operand 2 from variable 7 (0.0), CameraTarget operand 1 from v3 and operand 2 from
  // variable 150, which is outside the table and reads as 0.
  EXPECT_EQ(app().scene.eye.x, 1.0f);
  EXPECT_EQ(app().scene.eye.y, 0.0f);
  EXPECT_EQ(app().scene.eye.z, 3.0f);
  EXPECT_EQ(app().scene.target.x, 2.5f);
  EXPECT_EQ(app().scene.target.y, 0.0f);
  EXPECT_EQ(app().scene.target.z, 6.0f);
}

TEST_F(InterpreterTest, WritesOutsideTheVariableTableAreIgnored) {
  Add(0, {SetVar(100, 1.0f), SetVar(-1, 1.0f), SetVar(NaN, 1.0f), SetVar(1e12f, 1.0f), SetVar(99.9f, 5.0f),
          Calc(-1, 1, 1, 1), Calc(100, 1, 1, 1)});
  Step();
  EXPECT_EQ(Var(99), 5.0f);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(Var(i), 0.0f) << i;
  EXPECT_EQ(FieldText(program().variableTexts[0]), "");
}

TEST_F(InterpreterTest, IfComparesTruncatedValuesAndJumpsToItsElseTarget) {
  struct Case {
    float x;
    float comparison;
    float y;
    bool holds;
  } cases[] = {
      {2.9f, 0, 2.1f, true},    {2.9f, 1, 2.1f, false}, {2.9f, 2, 2.1f, false}, {3.0f, 1, 2.9f, true},
      {-0.9f, 0, 0.9f, true},   {1.0f, 2, 2.0f, true},  {5.0f, 3, 1.0f, true},  {1.0f, -1, 5.0f, true},
      {1.0f, 0.9f, 1.0f, true},  // comparison 0.9 truncates to 0
  };
  for (const Case& c : cases) {
    ResetRunState(program());
    program().procedures[0]->commandCount = 0;
    // 0: If, 1: v1 = 1 (then-branch), 2: v2 = 1 (else target)
    Add(0, {If(c.x, c.comparison, c.y, 2), SetVar(1, 1.0f), SetVar(2, 1.0f)});
    Step();
    EXPECT_EQ(Var(1), c.holds ? 1.0f : 0.0f) << c.x << " cmp " << c.comparison << " " << c.y;
    EXPECT_EQ(Var(2), 1.0f);
  }
}

TEST_F(InterpreterTest, IfKeyGoesOnWhileTheKeyIsDownAndJumpsOtherwise) {
  struct Case {
    float key;
    bool down;
  } cases[] = {{32.0f, true}, {32.7f, true}, {65.0f, false}, {300.0f, false}, {-1.0f, false}, {NaN, false}};
  for (const Case& c : cases) {
    ResetRunState(program());
    program().procedures[0]->commandCount = 0;
    SetKeyDown(app().keys, 32, true);
    Add(0, {IfKey(c.key, 2), SetVar(1, 1.0f), SetVar(2, 1.0f)});
    Step();
    EXPECT_EQ(Var(1), c.down ? 1.0f : 0.0f) << c.key;
    EXPECT_EQ(Var(2), 1.0f) << c.key;
  }
  // A key pressed and released before the step reads as not down.
  ResetRunState(program());
  SetKeyDown(app().keys, 32, true);
  SetKeyDown(app().keys, 32, false);
  Step();
  EXPECT_EQ(Var(1), 0.0f);
}

TEST_F(InterpreterTest, ElseTargetsOutsideTheCommandTableAreIgnored) {
  Add(0, {If(1, 0, 2, 5000), IfKey(65, -3), If(1, 0, 2, NaN), SetVar(1, 1.0f)});
  Step();
  EXPECT_EQ(Var(1), 1.0f);
  EXPECT_TRUE(ProgramEnded(program()));
}

TEST_F(InterpreterTest, JumpIsACallOnlyWhenItsFlagIsExactlyOne) {
  // main: 0 Jump to proc 1 (flag from the case), 1 v1 = 1. proc 1: 0 v2 = 1.
  for (float flag : {1.0f, 0.5f, 0.0f, 2.0f}) {
    ResetRunState(program());
    program().procedures[0]->commandCount = 0;
    Add(0, {Jump(1, 0, flag), SetVar(1, 1.0f)});
    if (program().procedureCount < 2) Add(1, {SetVar(2, 1.0f), Wait()});
    Step();
    EXPECT_EQ(Run().currentProcedure, 1) << flag;
    EXPECT_EQ(Run().returnDepth, flag == 1.0f ? 1 : 0) << flag;
    Step();
    EXPECT_EQ(Var(2), 1.0f) << flag;
    // After a call the caller goes on after the Jump; a procedure entered by a plain jump that
    // runs out has no caller, and the program ends there.
    EXPECT_EQ(Var(1), flag == 1.0f ? 1.0f : 0.0f) << flag;
    EXPECT_TRUE(ProgramEnded(program())) << flag;
    EXPECT_EQ(Run().returnDepth, 0) << flag;
  }
}

TEST_F(InterpreterTest, CallsNestAndReturnToTheCommandAfterEachCall) {
  // main: 0 call 1, 1 v0 += 1, 2 call 2 at its command 1, 3 Wait. proc 1: 0 call 2, 1 v1 += 1.
  // proc 2: 0 v9 = 9, 1 v2 += 1.
  Add(0, {Call(1), Calc(0, 1, 1, 1, 0), Call(2, 1), Wait(), SetVar(5, 5)});
  Add(1, {Call(2), Calc(1, 1, 1, 1, 1)});
  Add(2, {SetVar(9, 9), Calc(2, 1, 1, 1, 2)});
  Step();
  EXPECT_EQ(Var(0), 1.0f);
  EXPECT_EQ(Var(1), 1.0f);
  EXPECT_EQ(Var(2), 2.0f);
  EXPECT_EQ(Var(9), 9.0f);  // once only: the second call entered at command 1
  EXPECT_EQ(Run().currentProcedure, 0);
  EXPECT_EQ(Run().commandIndex, 4);
  EXPECT_EQ(Run().returnDepth, 0);
  EXPECT_EQ(Var(5), 0.0f);
  Step();
  EXPECT_EQ(Var(5), 5.0f);
  EXPECT_TRUE(ProgramEnded(program()));
}

TEST_F(InterpreterTest, CallFromTheLastCommandOfMainEndsTheProgramAfterTheReturn) {
  Add(0, {Call(1)});
  Add(1, {Wait(), SetVar(1, 1.0f)});
  Step();
  EXPECT_EQ(Run().currentProcedure, 1);
  EXPECT_FALSE(ProgramEnded(program()));
  Step();
  EXPECT_EQ(Var(1), 1.0f);
  EXPECT_EQ(Run().currentProcedure, 0);
  EXPECT_EQ(Run().returnDepth, 0);
  EXPECT_TRUE(ProgramEnded(program()));
  Step();
  EXPECT_TRUE(ProgramEnded(program()));
}

TEST_F(InterpreterTest, CallAtAFullReturnStackStopsTheStepWithoutTransfer) {
  // proc 1 calls itself for ever: 0 v0 += 1, 1 call 1, 2 v1 += 1.
  Add(0, {Call(1)});
  Add(1, {Calc(0, 1, 1, 1, 0), Call(1), Calc(1, 1, 1, 1, 1)});
  Step();
  EXPECT_EQ(Run().returnDepth, MAX_RETURN_DEPTH);
  EXPECT_EQ(Var(0), 100.0f);
  EXPECT_EQ(Run().currentProcedure, 1);
  EXPECT_EQ(Run().commandIndex, 2);  // the failed call was not taken; the step resumes after it
  Step();
  // Every level returns past its call and counts once on the way out.
  EXPECT_EQ(Var(1), 100.0f);
  EXPECT_EQ(Run().returnDepth, 0);
  EXPECT_TRUE(ProgramEnded(program()));
}

TEST_F(InterpreterTest, JumpsToMissingProceduresOrCommandsAreIgnored) {
  Add(0, {Jump(5, 0), Call(5, 0), Jump(-1, 0), Jump(100, 0), Jump(NaN, 0), Jump(0, 1000), Jump(0, -1),
          Jump(0, 1e20f), Call(0, NaN), SetVar(1, 1.0f)});
  Step();
  EXPECT_EQ(Var(1), 1.0f);
  EXPECT_EQ(Run().returnDepth, 0);
  EXPECT_TRUE(ProgramEnded(program()));
}

TEST_F(InterpreterTest, BudgetIsExactly1000CommandsPerStepAndTheNextStepResumes) {
  // 0 v0 += 1, 1 v1 += 1, 2 jump to 0: 1000 commands are 333 loops and one more v0.
  Add(0, {Calc(0, 1, 1, 1, 0), Calc(1, 1, 1, 1, 1), Jump(0, 0)});
  Step();
  EXPECT_EQ(Var(0), 334.0f);
  EXPECT_EQ(Var(1), 333.0f);
  EXPECT_EQ(Run().commandIndex, 1);
  Step();
  EXPECT_EQ(Var(0), 667.0f);
  EXPECT_EQ(Var(1), 667.0f);
}

TEST_F(InterpreterTest, WaitEndsTheStepAndTheProgramEndsWhenMainRunsOut) {
  Add(0, {SetVar(0, 1), Wait(), SetVar(0, 2), Wait()});
  Step();
  EXPECT_EQ(Var(0), 1.0f);
  EXPECT_EQ(Run().commandIndex, 2);
  EXPECT_FALSE(ProgramEnded(program()));
  Step();
  EXPECT_EQ(Var(0), 2.0f);
  // The final Wait leaves nothing to run: the next step finds main exhausted and stops at once.
  EXPECT_TRUE(ProgramEnded(program()));
  EXPECT_EQ(Run().commandIndex, 4);
  Step();
  Step();
  EXPECT_EQ(Run().commandIndex, 4);  // an ended program stays where it ended
  EXPECT_EQ(Var(0), 2.0f);
}

TEST_F(InterpreterTest, NoProgramAndAnEmptyProgram) {
  app().program.reset();
  Step();  // nothing to run, nothing happens
  app().program = CreateProgram();
  ResetProgram(app().program.get(), *app().models);
  EXPECT_TRUE(ProgramEnded(program()));
  Step();
  EXPECT_TRUE(ProgramEnded(program()));
  EXPECT_EQ(Run().commandIndex, 0);
}

TEST_F(InterpreterTest, TextOnlyOnTheStepWhoseFrameIsDrawnAndTakenLiterally) {
  Add(0, {Text(10.9f, -3.5f, "%d %s 100%"), Wait(), Jump(0, 0)});
  app().frame.stepsRemaining = 1;
  Step();
  EXPECT_EQ(app().text.count, 0);
  app().frame.stepsRemaining = 0;
  Step();
  ASSERT_EQ(app().text.count, 1);
  EXPECT_EQ(FieldText(app().text.entries[0].text), "%d %s 100%");
  EXPECT_EQ(app().text.entries[0].x, 10);
  EXPECT_EQ(app().text.entries[0].y, -3);
}

TEST_F(InterpreterTest, CameraAndLightCommandsSetTheScene) {
  Add(0, {Command(16, {9, 1, 2, 3, 9}), Command(17, {9, 4, 5, 6, 9}), Command(18, {9, 7, 8, 9, 9})});
  Step();
  EXPECT_EQ(app().scene.eye.x, 1.0f);
  EXPECT_EQ(app().scene.eye.z, 3.0f);
  EXPECT_EQ(app().scene.target.y, 5.0f);
  EXPECT_EQ(app().scene.lightPosition.x, 7.0f);
  EXPECT_EQ(app().scene.lightPosition.y, 8.0f);
  EXPECT_EQ(app().scene.lightPosition.z, 9.0f);
}

TEST_F(InterpreterTest, ChangeDirMovesTheContentDirectoryRelativeToTheCurrentOne) {
  dir.MakeDir("models/cars");
  Add(0, {Command(20, {}, {-1, -1, -1, -1, -1}, "models"), Command(20, {}, {-1, -1, -1, -1, -1}, "cars"),
          Command(20, {}, {-1, -1, -1, -1, -1}, "missing")});
  Step();
  EXPECT_EQ(app().files->CurrentDirectory(), dir.File("models/cars"));
}

TEST_F(InterpreterTest, TruncationHelperRejectsValuesWithoutAnIntegerForm) {
  struct Case {
    float value;
    int32_t expected;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {-0.5f, 0},
               {-2147483648.0f, INT32_MIN},
               {2147483520.0f, 2147483520},
               {2147483648.0f, INVALID_INTEGER},
               {-2147483904.0f, INVALID_INTEGER},
               {NaN, INVALID_INTEGER},
               {std::numeric_limits<float>::infinity(), INVALID_INTEGER}};
  for (const Case& c : cases) EXPECT_EQ(TruncateOrInvalid(c.value), c.expected) << c.value;
  int32_t out = 7;
  EXPECT_FALSE(TruncateToInt(NaN, out));
  EXPECT_EQ(out, 7);
}

}  // namespace
}  // namespace kq
