// The models section of the headless state report.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "base/cp932.h"
#include "headless/state_report.h"
#include "app/loading/model_loading.h"
#include "scene/model_slots.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

// Fills two slots, one with a loaded quad and one with a bare initialised record, then reads the
// models section of the JSON report back field by field.
TEST(ModelReport, ListsOccupiedSlotsWithTheirStateAndNamedTextures) {
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  testing::KqpModel model = testing::MakeKqpQuad();
  model.textures = {{0, ""}, {1, Utf8ToCp932("木目.kqi")}};
  dir.Write("quad.kqp", testing::WriteKqp(model));
  // Loading needs a record already in the slot. Slot 7 is filled before slot 2, so the report's
  // order must come from slot numbers and not from the order of creation.
  Model3_Init(*player->models, 7);
  ASSERT_TRUE(LoadModelFile(*player, 7, "quad.kqp"));
  SetModelPosition(*player->models, 7, 1, 2, 3);
  SetModelScale(*player->models, 7, 2, 2, 2);
  Model3_Init(*player->models, 2);

  nlohmann::json report = BuildStateReport(*player, {});
  const nlohmann::json& models = report["models"];
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]["slot"], 2);
  EXPECT_EQ(models[0]["file"], "新規.KQP");
  const nlohmann::json& quad = models[1];
  EXPECT_EQ(quad["slot"], 7);
  EXPECT_EQ(quad["file"], "quad.kqp");
  EXPECT_EQ(quad["vertexCount"], 4);
  EXPECT_EQ(quad["faceCount"], 1);
  EXPECT_EQ(quad["groupCount"], 1);
  EXPECT_EQ(quad["textureCount"], 2);
  EXPECT_EQ(quad["motionCount"], 0);
  EXPECT_EQ(quad["lighting"], 1);
  EXPECT_EQ(quad["position"], nlohmann::json::array({1.0, 2.0, 3.0}));
  EXPECT_EQ(quad["scale"][1], 2.0);
  // Both textures are counted, but the unnamed one at index 0 gets no entry; the remaining entry
  // therefore carries its own index, 1, and its CP932 name as UTF-8.
  ASSERT_EQ(quad["textures"].size(), 1u);
  EXPECT_EQ(quad["textures"][0]["index"], 1);
  EXPECT_EQ(quad["textures"][0]["name"], "木目.kqi");
  EXPECT_EQ(quad["textures"][0]["loaded"], false);
}

}  // namespace
}  // namespace kq
