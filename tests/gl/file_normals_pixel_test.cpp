// A model lit by its file normals, in pixels: the same cube loaded from an X file and from a KQP
// file renders the same frame in draw modes 0 and 2, its three visible sides in three shades.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/display_control.h"
#include "app/frame.h"
#include "app/scene_camera.h"
#include "app/step_animations.h"
#include "display/display_device.h"
#include "gl/gl_device.h"
#include "gl_fixture.h"
#include "app/loading/model_loading.h"
#include "render/render_frame.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"
#include "support/cube_pair.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

constexpr int SIDE = 96;

class FileNormalsPixelTest : public testing::OffscreenContextTest<::testing::TestWithParam<int>> {
 protected:
  void SetUp() override {
    OffscreenContextTest::SetUp();
    if (IsSkipped()) return;
    dir.Write("cube.x", testing::WriteXText(testing::CubePairX()));
    dir.Write("cube.kqp", testing::WriteKqp(testing::CubePairKqp()));
  }

  // One frame of the model in `name` seen from a corner, the light to one side: RGBA rows.
  std::vector<uint8_t> Frame(const std::string& name, int drawMode) {
    std::vector<uint8_t> rgba;
    std::string error;
    std::unique_ptr<GlDevice> device = GlDevice::Create({SIDE, SIDE, false}, error);
    EXPECT_NE(device, nullptr) << error;
    if (device == nullptr) return rgba;
    testing::TestApp player(dir.Path());
    player->device = device.get();
    InitialiseDisplayDevice(*player);
    SetBackgroundColour(player->scene, 0, 0, 0);
    SetFadeValue(player->scene, 1.0f);
    SetCameraEye(*player, -9.0f, 7.0f, -11.0f);
    SetCameraTarget(*player, 0.0f, 0.0f, 0.0f);
    SetLightPosition(player->scene, -20.0f, 8.0f, -4.0f);
    Model3_Init(*player->models, 0);
    EXPECT_TRUE(LoadModelFile(*player, 0, name)) << name;
    EXPECT_TRUE(SetModelDrawMode(*player->models, player->skinningLevel, 0, drawMode));
    DeformModels(*player);
    RenderFrame(*player);
    EXPECT_TRUE(device->ReadBackBuffer(rgba));
    player->device = nullptr;
    return rgba;
  }

  static std::set<std::tuple<int, int, int>> Shades(const std::vector<uint8_t>& rgba) {
    std::set<std::tuple<int, int, int>> shades;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      if (rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0) continue;
      shades.insert({rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return shades;
  }

  testing::TempDir dir;

 private:
};


TEST_P(FileNormalsPixelTest, XCubeIsLitLikeTheSameCubeFromKqp) {
  const std::vector<uint8_t> kqp = Frame("cube.kqp", GetParam());
  const std::vector<uint8_t> x = Frame("cube.x", GetParam());
  ASSERT_EQ(static_cast<size_t>(SIDE * SIDE * 4), kqp.size());
  ASSERT_EQ(kqp.size(), x.size());
  size_t differing = 0;
  for (size_t i = 0; i < kqp.size(); ++i) differing += kqp[i] != x[i] ? 1 : 0;
  EXPECT_EQ(0u, differing);
  // Flat sides under one light: each visible side in its own shade, none of them ambient only.
  const auto shades = Shades(x);
  EXPECT_GE(shades.size(), 3u);
  const int ambientOnly = static_cast<int>(0.125f * 200.0f);
  int brightest = 0;
  for (const auto& [r, g, b] : shades) brightest = std::max(brightest, r);
  EXPECT_GT(brightest, ambientOnly + 40);
}

INSTANTIATE_TEST_SUITE_P(DrawModes, FileNormalsPixelTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "DrawMode" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kq
