// The KQB pass on the recording device: bent points offset by the model's position and truncated,
// colours from the group or the vertices scaled by the model colour, fans, and the groups and
// faces that draw nothing.
#include "render/kqb_drawing.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "animation/kqb_animation.h"
#include "display/display_device.h"
#include "formats/kqb_model.h"
#include "render/kqb_textures.h"
#include "render/screen_primitives.h"
#include "render/screen_text.h"
#include "render/text_font.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

// The KQB slots and their textures drawing into a RecordingDevice of a W x H back buffer, with the
// 2D scale the text font takes from that size.
template <int W, int H>
class KqbDrawingAt : public ::testing::Test {
 protected:
  KqbDrawingAt() : device(PresentParameters{W, H, false}) {
    CreateTextFont(TextTarget{text, font, &device, W, H}, 1.0f);
  }

  // A model with three bent points, one group and one triangle, in slot `slot`.
  KqbModel& NewModel(int slot = 0) {
    KqbSlot& s = kqb->slots[slot];
    s.model = std::make_unique<KqbModel>();
    s.active = 1;
    KqbModel& m = *s.model;
    m.kqbPoints = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    m.deformedPoints = {{20, 30}, {10.9f, 5}, {40, 60}, {1, 1}};
    m.kqbUvs = {{0.5f, 0.25f}};
    m.kqbColors = {{100, 50, 0, 255}};
    m.kqbGroupCount = 1;
    m.kqbGroups[0].color[0] = 200.0f;
    m.kqbGroups[0].color[3] = 128.0f;
    KqbFace face;
    face.used = 1;
    face.cornerCount = 3;
    face.corners[0] = {0, 0, 0, 0};
    face.corners[1] = {1, 0, 0, 0};
    face.corners[2] = {2, 0, 0, 0};
    m.kqbFaces = {face};
    m.kqbFaceCount = 1;
    SetKqbPosition(*kqb, slot, 100.0f, 50.0f);
    return m;
  }
  std::vector<std::vector<ScreenVertex>> Triangles() {
    std::vector<std::vector<ScreenVertex>> out;
    for (const DeviceCall* call : device.CallsOf(DeviceOp::DrawPrimitiveUP)) {
      EXPECT_EQ(static_cast<uint32_t>(PrimitiveType::TriangleList), call->key);
      out.push_back(call->VerticesAs<ScreenVertex>());
    }
    return out;
  }

  RecordingDevice device;
  ScreenTextTable text;
  TextFont font;
  std::unique_ptr<KqbSlotTable> kqb = std::make_unique<KqbSlotTable>();
  std::unique_ptr<KqbTextureTable> kqbTextures = std::make_unique<KqbTextureTable>();
};

using KqbDrawing = KqbDrawingAt<640, 480>;
using KqbDrawingLarge = KqbDrawingAt<1280, 960>;

TEST_F(KqbDrawing, BentPointsAreOffsetTruncatedAndColouredByTheGroup) {
  KqbModel& m = NewModel();
  m.modelColor[0] = 127.5f;
  SetKqbRotation(*kqb, 0, 45.0f);  // neither changes the picture
  SetKqbScale(*kqb, 0, 3.0f, 3.0f);
  DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
  auto tris = Triangles();
  ASSERT_EQ(1u, tris.size());
  ASSERT_EQ(3u, tris[0].size());
  EXPECT_FLOAT_EQ(120.0f, tris[0][0].x);
  EXPECT_FLOAT_EQ(80.0f, tris[0][0].y);
  EXPECT_FLOAT_EQ(110.0f, tris[0][1].x);  // 110.9 truncated
  EXPECT_FLOAT_EQ(0.5f, tris[0][0].u);
  EXPECT_FLOAT_EQ(0.25f, tris[0][0].v);
  // R = trunc(127.5 x 0.003921569 x 200) = 100, G = B = 255, A = 128.
  EXPECT_EQ(0x8064FFFFu, tris[0][0].diffuse);
}

TEST_F(KqbDrawing, VertexColoursReplaceTheGroupColour) {
  KqbModel& m = NewModel();
  m.useVertexColors = 1;
  DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
  auto tris = Triangles();
  ASSERT_EQ(1u, tris.size());
  EXPECT_EQ(0xFF643200u, tris[0][0].diffuse);
}

TEST_F(KqbDrawing, FansHiddenGroupsAndBrokenFacesInOrder) {
  KqbModel& m = NewModel();
  m.kqbGroupCount = 3;
  m.kqbGroups[1].displayMode = 0;
  m.kqbGroups[2].displayMode = 5;
  KqbFace second = m.kqbFaces[0];
  second.group = 2;
  second.corners[0].point = 3;
  KqbFace hidden = m.kqbFaces[0];
  hidden.group = 1;
  KqbFace unused = m.kqbFaces[0];
  unused.used = 0;
  KqbFace line = m.kqbFaces[0];
  line.cornerCount = 2;
  KqbFace stray = m.kqbFaces[0];
  stray.corners[1].point = 400;  // no such point
  m.kqbFaces.insert(m.kqbFaces.begin(), second);
  m.kqbFaces.insert(m.kqbFaces.end(), {hidden, unused, line, stray});
  m.kqbFaceCount = static_cast<int32_t>(m.kqbFaces.size());
  DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
  auto tris = Triangles();
  // Group 0's triangle first, then group 2's: group order, not face order.
  ASSERT_EQ(2u, tris.size());
  EXPECT_FLOAT_EQ(120.0f, tris[0][0].x);
  EXPECT_FLOAT_EQ(101.0f, tris[1][0].x);
  for (const DeviceCall* call : device.CallsOf(DeviceOp::DrawPrimitiveUP)) {
    EXPECT_EQ(FILL_SOLID, call->state.renderStates[static_cast<int>(RenderState::FillMode)]);
    EXPECT_EQ(1u, call->state.renderStates[static_cast<int>(RenderState::AlphaBlendEnable)]);
  }
}

TEST_F(KqbDrawing, EmptyAndInactiveSlotsDrawNothing) {
  NewModel(5);
  kqb->slots[5].active = 0;
  DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
  EXPECT_TRUE(Triangles().empty());
}

// Points and colours a damaged file or a runaway key can give: positions beyond the int32 range
// saturate (NaN gives 0), channels are held to 0..255 (NaN gives 0).
TEST_F(KqbDrawing, OutOfRangePointsAndColoursAreHeld) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float pointX;
    float modelRed;
    float expectedX;
    uint32_t expectedRed;
  } cases[] = {
      {1e30f, 255.0f, 2147483647.0f, 200u},
      {-1e30f, 1e30f, -2147483648.0f, 255u},
      {nan, nan, 0.0f, 0u},
      {20.0f, -1e30f, 120.0f, 0u},
      {20.0f, 400.0f, 120.0f, 255u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointX);
    device.ClearCalls();
    KqbModel& m = NewModel();
    m.deformedPoints[0].x = c.pointX;
    m.modelColor[0] = c.modelRed;
    DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
    auto tris = Triangles();
    ASSERT_EQ(1u, tris.size());
    EXPECT_FLOAT_EQ(c.expectedX, tris[0][0].x);
    EXPECT_EQ(c.expectedRed, (tris[0][0].diffuse >> 16) & 0xFFu);
  }
}

TEST_F(KqbDrawingLarge, VirtualPointsAreScaledToTheBackBuffer) {
  NewModel();
  DrawKqbModels(device, *kqb, *kqbTextures, ScreenScaleOf(text));
  auto tris = Triangles();
  ASSERT_EQ(1u, tris.size());
  EXPECT_FLOAT_EQ(240.0f, tris[0][0].x);
  EXPECT_FLOAT_EQ(160.0f, tris[0][0].y);
  EXPECT_FLOAT_EQ(220.0f, tris[0][1].x);
}

}  // namespace
}  // namespace kq
