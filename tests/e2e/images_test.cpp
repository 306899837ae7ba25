// kqheadless on a program that loads images and a textured model: the report's images section
// (a new entry per load, the 32 x 32 fallback of failed loads) and the model's texture list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kqi_writer.h"
#include "support/kqp_writer.h"
#include "support/kqs_writer.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

using nlohmann::json;
using testing::KqsCommand;

constexpr int32_t OP_LOAD_IMAGE = 7;
constexpr int32_t OP_LOAD_MODEL = 9;
constexpr int32_t OP_WAIT = 22;

KqsCommand Wait() {
  KqsCommand command;
  command.opcode = OP_WAIT;
  return command;
}

// An image load takes its slot from lit[0], a model load from lit[1]. The slot is a float, as the
// program stores it, which lets a case ask for slot 11.9.
KqsCommand LoadImage(float slot, const std::string& name) {
  KqsCommand command;
  command.opcode = OP_LOAD_IMAGE;
  command.lit[0] = slot;
  command.text = name;
  return command;
}

KqsCommand LoadModel(float slot, const std::string& name) {
  KqsCommand command;
  command.opcode = OP_LOAD_MODEL;
  command.lit[1] = slot;
  command.text = name;
  return command;
}

// Builds one expected entry of the images section. `index` is the image entry handed out, or -1
// for a failed load, which goes with the 32 x 32 size.
json Image(int slot, int index, double width, double height, bool loaded) {
  return {{"slot", slot}, {"index", index}, {"width", width}, {"height", height}, {"loaded", loaded}};
}

TEST(ImagesRun, ReportListsEveryImageSlotLoadedAndTheModelsTextures) {
  testing::TempDir dir;
  // 100 x 60 cannot be mistaken for the 32 x 32 fallback, and neither side is a power of two, so
  // the report must give the size of the picture itself.
  dir.Write("Data/pic.kqi",
            testing::WriteKqi(testing::MakeKqiImage(100, 60, [](int, int) { return 0xFF112233u; })));
  // The file exists but ends after twelve bytes, so this load fails while reading. "missing.png"
  // fails earlier, because there is no such file.
  dir.Write("Data/broken.kqi", std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0});
  testing::KqpModel model = testing::MakeKqpQuad();
  // Entry 0 has no name and does not appear in the reported list, which starts at index 1.
  // "PIC.kqi" differs in case from the file on the disk and must still be found.
  model.textures = {{0, ""}, {1, "PIC.kqi"}, {1, "missing.bmp"}};
  model.groups[0].textureIndex = 1;
  dir.Write("Data/model.kqp", testing::WriteKqp(model));

  testing::KqsProgram program;
  // Entries are handed out in the order of the loads: slot 2 gets 0, the failure in slot 5 uses up
  // 1, slot 7 gets 2 although it names the same file as slot 2, the failure in slot 9 uses up 3,
  // and slot 11 gets 4.
  program.procedures = {{"main",
                         {LoadImage(2, "pic.kqi"), LoadImage(5, "missing.png"), LoadImage(7, "pic.kqi"),
                          LoadImage(9, "broken.kqi"), LoadImage(1024, "pic.kqi"), LoadImage(11.9f, "pic.kqi"),
                          LoadModel(0, "model.kqp"), Wait()}}};
  dir.Write("Data/Program.KQS", testing::WriteKqs(program));

  auto result = testing::RunHeadless({"--no-gl", "--steps", "3", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const json& report = result.report;
  ASSERT_EQ(report["runMode"], 1);
  // A failed image load raises no message; it shows in the report as "loaded" false.
  EXPECT_TRUE(report["messages"].empty());

  // Entries 1 and 3 went to the failed loads and are not handed out again; slot 1024 is outside
  // the table and slot 11.9 is slot 11.
  json expected =
      json::array({Image(2, 0, 100, 60, true), Image(5, -1, 32, 32, false), Image(7, 2, 100, 60, true),
                   Image(9, -1, 32, 32, false), Image(11, 4, 100, 60, true)});
  EXPECT_EQ(report["images"], expected);

  ASSERT_EQ(report["models"].size(), 1u);
  // A model's texture that fails is listed with size 0 x 0, unlike an image slot, which reports
  // the 32 x 32 fallback.
  json textures =
      json::array({{{"index", 1}, {"name", "PIC.kqi"}, {"width", 100}, {"height", 60}, {"loaded", true}},
                   {{"index", 2}, {"name", "missing.bmp"}, {"width", 0}, {"height", 0}, {"loaded", false}}});
  EXPECT_EQ(report["models"][0]["textures"], textures);
}

TEST(ImagesRun, AProgramWithoutImagesReportsAnEmptyList) {
  testing::TempDir dir;
  dir.MakeDir("Data");
  auto result = testing::RunHeadless({"--no-gl", "--steps", "2", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  // The section must be there as an empty array; a missing key would read as null and fail this
  // comparison.
  EXPECT_EQ(result.report["images"], json::array());
}

}  // namespace
}  // namespace kq
