// The script's model commands on the model slots: slot numbers outside 0..63 (over-maximum
// message for LoadModel, nothing for the setters) and operands taken from variables.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "app/script_host.h"
#include "base/fixed_text.h"
#include "formats/script_program.h"
#include "scene/model_slots.h"
#include "script/interpreter.h"
#include "script/program_reset.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

// Feeds small hand-made scripts to the interpreter and checks the model slots and shown messages
// that result. Command fills the literal operands from index 0 upwards; in the commands used here
// index 1 is the slot number. Run puts the commands into procedure 0 and executes one step. Loaded
// models, variables and messages outlive a Run, so a test can load in one call and set or compare
// in the next.
ScriptCommand Command(int32_t opcode, std::initializer_list<float> lit, std::string_view text = {}) {
  ScriptCommand command;
  command.opcode = opcode;
  int k = 0;
  for (float value : lit) command.lit[k++] = value;
  if (!text.empty()) CopyToField(command.text, text);
  return command;
}

class ModelCommands : public ::testing::Test {
 protected:
  // Level 6 lets a requested draw mode 2 stand for this small model. The quad carries two motions
  // so that motion 1 can be selected. The program needs its reset before Run can use procedure 0.
  ModelCommands() : player(dir.Path()) {
    player->skinningLevel = 6;
    testing::KqpModel quad = testing::MakeKqpQuad();
    quad.motions = {{1, "a", 20}, {1, "b", 40}};
    dir.Write("quad.kqp", testing::WriteKqp(quad));
    player->program = CreateProgram();
    ResetProgram(player->program.get(), *player->models);
  }

  // One step of a main procedure made of `commands`, run from its start; variables are kept.
  void Run(std::initializer_list<ScriptCommand> commands) {
    ScriptProcedure& main = *player->program->procedures[0];
    main.commandCount = 0;
    for (const ScriptCommand& command : commands) main.commands[main.commandCount++] = command;
    // A fresh run state is needed because the previous step has already moved through the
    // procedure; without it the new commands might not start at the first one.
    player->program->run = ScriptRunState{};
    RunScriptStep(*player);
  }

  const std::vector<std::string>& Messages() { return player.shell.messages; }

  // Declared before the player because the player's constructor takes this directory's path, and
  // members are built in declaration order.
  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(ModelCommands, LoadModelOverTheMaximumShowsTheSlotAndLoadsNothing) {
  // 63 is the last valid slot, and its model later shows that the refused loads left their
  // neighbour alone.
  Run({Command(9, {0, 63}, "quad.kqp")});
  ASSERT_NE(nullptr, SlotRecord(*player->models, 63));
  ASSERT_TRUE(Messages().empty());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  Run({Command(9, {0, 64}, "quad.kqp"), Command(9, {0, 64.9f}, "quad.kqp"),
       Command(9, {0, -0.5f}, "quad.kqp"), Command(9, {0, nan}, "quad.kqp")});
  // Four loads give three messages, as -0.5 counts as a valid slot.
  ASSERT_EQ(3u, Messages().size());
  EXPECT_EQ("Model3_Init(64) 最大数を超えました。", Messages()[0]);
  EXPECT_EQ("Model3_Init(64) 最大数を超えました。", Messages()[1]) << "64.9 truncates to 64";
  // -0.5 truncates to slot 0, which loads; NaN has no slot and is reported as the lowest number.
  EXPECT_EQ("Model3_Init(-2147483648) 最大数を超えました。", Messages()[2]);
  ASSERT_NE(nullptr, SlotRecord(*player->models, 0));
  EXPECT_EQ(4, SlotRecord(*player->models, 0)->vertexCount);
  EXPECT_EQ(4, SlotRecord(*player->models, 63)->vertexCount) << "slot 63 untouched";
  for (int slot = 1; slot < 63; ++slot) EXPECT_EQ(nullptr, SlotRecord(*player->models, slot));
}

TEST_F(ModelCommands, SettersTakeVariablesAndIgnoreSlotsOutsideTheTable) {
  Run({Command(9, {0, 2}, "quad.kqp")});
  ScriptProgram& program = *player->program;
  program.variableValues[5] = 7.5f;
  program.variableValues[6] = 1.9f;  // motion 1 after truncation
  ScriptCommand position = Command(10, {0, 2, 1, 0, 3});
  // Operand 3 is read from variable 5 in place of its literal 0, so y becomes 7.5 while x and z
  // keep their literals.
  position.ref[3] = 5;
  ScriptCommand motion = Command(14, {0, 2, 0});
  // The literal 0 would name the motion that is already current and be refused; the variable's 1.9
  // selects motion 1 instead.
  motion.ref[2] = 6;
  ScriptCommand lighting = Command(13, {0, 2, std::numeric_limits<float>::quiet_NaN()});
  Run({position, Command(11, {0, 2, 30, 0, 0}), Command(12, {0, 2, 3, 3, 3}), lighting, motion,
       Command(15, {0, 2, 2})});
  const ModelRecord& model = *SlotRecord(*player->models, 2);
  EXPECT_EQ(1.0f, model.position.x);
  EXPECT_EQ(7.5f, model.position.y);
  EXPECT_EQ(3.0f, model.position.z);
  EXPECT_EQ(30.0f, model.rotation.x);
  EXPECT_EQ(3.0f, model.scale.z);
  EXPECT_EQ(1, model.lightingEnabled) << "a NaN flag switches lighting on";
  EXPECT_EQ(1, model.currentMotion);
  EXPECT_EQ(1, model.animated);
  EXPECT_EQ(2, model.drawMode);
  EXPECT_EQ(1, model.drawModeChanged);

  // Slots 64, -1 and empty ones: nothing happens and nothing is shown.
  for (float slot : {64.0f, -1.0f, 9.0f}) {
    // Slot 9 lies inside the table but was never loaded, so an empty slot is covered along with
    // the two numbers out of range.
    Run({Command(10, {0, slot, 9, 9, 9}), Command(13, {0, slot, 0}), Command(14, {0, slot, 0}),
         Command(15, {0, slot, 0})});
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(1.0f, SlotRecord(*player->models, 2)->position.x);
  EXPECT_EQ(nullptr, SlotRecord(*player->models, 9));
}

}  // namespace
}  // namespace kq
