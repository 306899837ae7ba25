// The script's model commands end to end: kqheadless runs a program that loads a skinned KQP model
// into a slot, places it and selects its motion and draw mode; the report's models section shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kqp_writer.h"
#include "support/kqs_writer.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

using testing::KqsCommand;
using testing::RunHeadless;
using testing::TempDir;

enum : int32_t {
  LOAD_MODEL = 9,
  MODEL_POS = 10,
  MODEL_ROT = 11,
  MODEL_SCALE = 12,
  MODEL_LIGHTING = 13,
  MODEL_MOTION = 14,
  MODEL_DRAW_MODE = 15,
  IF_KEY = 19,
  JUMP = 21,
  WAIT = 22,
};
constexpr int32_t VK_SPACE = 32;

KqsCommand Command(int32_t opcode, std::vector<float> lit = {}, std::string text = {}) {
  KqsCommand command;
  command.opcode = opcode;
  for (size_t k = 0; k < lit.size() && k < 5; ++k) command.lit[k] = lit[k];
  command.text = std::move(text);
  return command;
}

// A strip of three quads along y, bound to a root and two bones, with a 30-frame and a 50-frame
// motion; the second turns both bones.
testing::KqpModel Strip() {
  testing::KqpModel model;
  for (int row = 0; row <= 3; ++row) {
    for (int side = 0; side < 2; ++side) {
      model.positions.push_back({static_cast<float>(side), static_cast<float>(row), 0});
      model.skin.push_back({static_cast<uint16_t>(row < 2 ? 1 : 2), 1, row == 2 ? 0.5f : 1.0f, 0});
    }
  }
  model.normals = {{0, 0, -1}};
  model.colors = {{255, 128, 0, 255}};
  model.uvs = {{0, 0}};
  for (uint16_t row = 0; row < 3; ++row) {
    testing::KqpFace face;
    const uint16_t v = static_cast<uint16_t>(2 * row);
    face.corners = {{v, 0, 0, 0},
                    {static_cast<uint16_t>(v + 2), 0, 0, 0},
                    {static_cast<uint16_t>(v + 3), 0, 0, 0},
                    {static_cast<uint16_t>(v + 1), 0, 0, 0}};
    model.faces.push_back(face);
  }
  model.groups = {{}};
  model.useVertexColors = 1;
  model.motions = {{1, "idle", 30}, {1, "wave", 50}};
  const testing::KqpKey rest;
  testing::KqpKey turned;
  turned.frame = 25;
  turned.rotation = {0, 0, 0.38268343f, 0.9238795f};  // 45 degrees about z
  model.bones.push_back({"root", 0, {}, {0, 0, 0, 1}, {1, 1, 1}, {{rest}, {rest}}});
  model.bones.push_back({"lower", 0, {0.5f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {{rest}, {rest, turned}}});
  model.bones.push_back({"upper", 1, {0, 2, 0}, {0, 0, 0, 1}, {1, 1, 1}, {{rest}, {rest, turned}}});
  return model;
}

// Data/Program.KQS and Data/strip.kqp. The program loads the strip into slot 3, places it, asks
// for slot 64 (over the maximum), then every step selects motion 1 while Space is held and motion
// 0 otherwise, and waits.
void WriteContent(const TempDir& dir, float drawMode) {
  dir.Write("Data/strip.kqp", testing::WriteKqp(Strip()));
  testing::KqsProgram program;
  testing::KqsProcedure main;
  main.commands = {
      Command(LOAD_MODEL, {0, 3}, "strip.kqp"),
      Command(MODEL_POS, {0, 3, 1.5f, -2, 4}),
      Command(MODEL_ROT, {0, 3, 90, 10, -5}),
      Command(MODEL_SCALE, {0, 3, 2, 2, 0.5f}),
      Command(MODEL_LIGHTING, {0, 3, 0}),
      Command(MODEL_DRAW_MODE, {0, 3, drawMode}),
      Command(LOAD_MODEL, {0, 64}, "strip.kqp"),
      // 7: the loop
      Command(IF_KEY, {0, VK_SPACE, 11}),
      Command(MODEL_MOTION, {0, 3, 1}),
      Command(WAIT),
      Command(JUMP, {0, 7}),
      // 11: Space is up
      Command(MODEL_MOTION, {0, 3, 0}),
      Command(WAIT),
      Command(JUMP, {0, 7}),
  };
  program.procedures = {main};
  dir.Write("Data/Program.KQS", testing::WriteKqs(program));
}

const nlohmann::json* ModelInSlot(const nlohmann::json& report, int slot) {
  for (const nlohmann::json& model : report["models"]) {
    if (model["slot"] == slot) return &model;
  }
  return nullptr;
}

TEST(ModelsEndToEnd, TheLoadedModelIsPlacedAndPlaysTheSelectedMotion) {
  TempDir dir;
  WriteContent(dir, 1);
  auto result = RunHeadless({"--no-gl", "--steps", "80", "--batch", "3", "--key", "43=32+", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const nlohmann::json& report = result.report;
  ASSERT_EQ(report["models"].size(), 1u);
  const nlohmann::json* model = ModelInSlot(report, 3);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ((*model)["file"], "strip.kqp");
  EXPECT_EQ((*model)["vertexCount"], 8);
  EXPECT_EQ((*model)["faceCount"], 3);
  EXPECT_EQ((*model)["groupCount"], 1);
  EXPECT_EQ((*model)["boneCount"], 3);
  EXPECT_EQ((*model)["motionCount"], 2);
  EXPECT_EQ((*model)["animated"], 1);
  EXPECT_EQ((*model)["drawMode"], 1);
  EXPECT_EQ((*model)["lighting"], 0);
  EXPECT_EQ((*model)["useVertexColors"], 1);
  EXPECT_EQ((*model)["position"], nlohmann::json::array({1.5, -2.0, 4.0}));
  EXPECT_EQ((*model)["rotation"], nlohmann::json::array({90.0, 10.0, -5.0}));
  EXPECT_EQ((*model)["scale"], nlohmann::json::array({2.0, 2.0, 0.5}));
  // Space is down from step 43 (a batch starts there): motion 1 starts at frame 0 on that step and
  // advances once on each of steps 43 to 80.
  EXPECT_EQ((*model)["currentMotion"], 1);
  EXPECT_EQ((*model)["currentFrame"], 38);
  ASSERT_EQ(report["messages"].size(), 1u);
  EXPECT_EQ(report["messages"][0]["step"], 1);
  EXPECT_EQ(report["messages"][0]["text"], "Model3_Init(64) 最大数を超えました。");
}

TEST(ModelsEndToEnd, MotionZeroLoopsOverItsThirtyFrames) {
  TempDir dir;
  WriteContent(dir, 3);
  auto result = RunHeadless({"--no-gl", "--steps", "100", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const nlohmann::json* model = ModelInSlot(result.report, 3);
  ASSERT_NE(model, nullptr);
  // Loaded on step 1 and advanced on each of the 100 steps: 100 mod 30.
  EXPECT_EQ((*model)["currentMotion"], 0);
  EXPECT_EQ((*model)["currentFrame"], 10);
  EXPECT_EQ((*model)["drawMode"], 3);
}

// With a device the buffers of every draw mode go through it; the state is the same as without.
TEST(ModelsEndToEnd, TheDeviceRunReportsTheSameModels) {
  for (float drawMode : {1.0f, 2.0f, 3.0f}) {
    TempDir dir;
    WriteContent(dir, drawMode);
    auto plain = RunHeadless({"--no-gl", "--steps", "45", dir.Path()});
    auto drawn = RunHeadless({"--steps", "45", "--batch", "1", dir.Path()});
    ASSERT_EQ(plain.exitCode, 0) << plain.standardError;
    ASSERT_EQ(drawn.exitCode, 0) << drawn.standardError;
    if (drawn.standardError.find("no OpenGL device") != std::string::npos) {
      GTEST_SKIP() << "no OpenGL device here: " << drawn.standardError;
    }
    EXPECT_EQ(plain.report["models"], drawn.report["models"]) << "drawMode " << drawMode;
    EXPECT_EQ(plain.report["messages"], drawn.report["messages"]);
  }
}

}  // namespace
}  // namespace kq
