// The 2D-animation pass on the recording device: quads placed by anchors and chained parent
// matrices, colours, texture coordinates, and the parts and slots that draw nothing.
#include "render/kqa_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim2d/kqa_playback.h"
#include "anim2d/kqa_slots.h"
#include "base/matrix_math.h"
#include "app/loading/kqa_loading.h"
#include "render/screen_primitives.h"
#include "render_fixture.h"
#include "support/kqa_writer.h"

namespace kq {
namespace {

using testing::KqaFileKey;
using testing::KqaTree;

// Each test loads a generated animation through the real loader, runs the drawing pass and reads
// the quads back from the recorded user-pointer draws. Load must come first: it positions the
// animation, updates it and then clears the call log, so only the pass under test is left in the
// record. Tests that draw more than once have to clear the log or call Load again in between.
class KqaDrawing : public testing::RenderTest {
 protected:
  // A 2004050 animation of one 100 x 50 image anchored at (50, 25) with the given parts.
  void Load(const std::vector<testing::KqaFilePart>& parts, int slot = 0) {
    dir.Write("img.bmp", testing::WriteSolidBmp(100, 50, 0x336699));
    KqaTree tree;
    tree.images = {{"img.bmp", 50, 25}};
    tree.parts = parts;
    dir.Write("a.KQA", testing::WriteKqaTree(tree));
    // A fatal assertion only leaves Load, not the test that called it, so after a failed load the
    // test still goes on to draw.
    ASSERT_TRUE(LoadKqa(App(), slot, "a.KQA"));
    SetKqaPosition(*App().kqa, slot, 320.0f, 240.0f);
    UpdateKqaAnimations(*App().kqa);
    device.ClearCalls();
  }
  // Gives one entry per draw call, in call order, so quads[n] belongs to the nth part that drew
  // something, not to the nth part of the file.
  std::vector<std::vector<ScreenVertex>> Quads() {
    std::vector<std::vector<ScreenVertex>> quads;
    for (const DeviceCall* call : Calls(DeviceOp::DrawPrimitiveUP)) {
      quads.push_back(call->VerticesAs<ScreenVertex>());
    }
    return quads;
  }
  // The parent index counts from 1, with 0 for no parent: Part(child, 1) hangs the child on the
  // first part of the list.
  static testing::KqaFilePart Part(KqaFileKey key, int32_t parent = 0) { return {1, "p", parent, {{key}}}; }
};

TEST_F(KqaDrawing, AnchoredImageCoversItsRectangleAroundThePosition) {
  KqaFileKey key;
  key.r = 10;
  key.g = 20;
  key.b = 30;
  key.a = 40;
  Load({Part(key)});
  DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
  auto quads = Quads();
  ASSERT_EQ(1u, quads.size());
  ASSERT_EQ(4u, quads[0].size());
  // The anchor lands on the position: left is 320 - 50 = 270, top is 240 - 25 = 215, and the far
  // edges add the image's 100 x 50. Texture coordinates stop 0.01 short of each edge.
  const float expected[4][4] = {
      {270, 215, 0.01f, 0.01f}, {370, 215, 0.99f, 0.01f}, {370, 265, 0.99f, 0.99f}, {270, 265, 0.01f, 0.99f}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(expected[c][0], quads[0][c].x) << c;
    EXPECT_FLOAT_EQ(expected[c][1], quads[0][c].y) << c;
    EXPECT_FLOAT_EQ(expected[c][2], quads[0][c].u) << c;
    EXPECT_FLOAT_EQ(expected[c][3], quads[0][c].v) << c;
    EXPECT_EQ(0x280A141Eu, quads[0][c].diffuse) << c;
  }
  auto textures = Calls(DeviceOp::SetTexture);
  ASSERT_FALSE(textures.empty());
  EXPECT_EQ(App().kqa->slots[0].textures[0], textures.back()->value);
  // Rules out the match above being met by two zero handles.
  EXPECT_NE(0u, textures.back()->value);
}

TEST_F(KqaDrawing, ChildTurnsWithItsParentAboutTheParentsOrigin) {
  KqaFileKey parent;
  parent.rotation = 90.0f;
  KqaFileKey child;
  child.x = 100.0f;
  Load({Part(parent), Part(child, 1)});
  DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
  auto quads = Quads();
  ASSERT_EQ(2u, quads.size());
  const Matrix4 turn = MatrixRotationZ(90.0f);
  const Vec3 corners[4] = {{-50, -25, 0}, {50, -25, 0}, {50, 25, 0}, {-50, 25, 0}};
  for (int c = 0; c < 4; ++c) {
    // The expected corners go through the same float steps as the pass. A turned corner may land a
    // hair below a whole number, and truncation would then move it a full pixel.
    const Vec3 own = TransformPoint(corners[c], turn);
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(own.x + 320.0f)), quads[0][c].x) << c;
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(own.y + 240.0f)), quads[0][c].y) << c;
    // The child's offset is added before the turn, because its key is in the parent's space;
    // adding it afterwards would leave the child at the parent's right instead of swinging it
    // round.
    const Vec3 moved = TransformPoint({corners[c].x + 100.0f, corners[c].y, 0}, turn);
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(moved.x + 320.0f)), quads[1][c].x) << c;
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(moved.y + 240.0f)), quads[1][c].y) << c;
  }
  // The child's centre went from (420, 240) to a quarter turn about (320, 240).
  const Vec3 centre = TransformPoint({100, 0, 0}, turn);
  EXPECT_NEAR(100.0f, std::abs(centre.y), 1e-3f);
}

TEST_F(KqaDrawing, HiddenUntexturedAndStoppedPartsDrawNothing) {
  KqaFileKey hidden;
  hidden.visible = 0;
  KqaFileKey noImage;
  noImage.image = 3;  // beyond the one image
  KqaFileKey shown;
  Load({Part(hidden), Part(noImage), Part(shown)});
  DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
  EXPECT_EQ(1u, Quads().size());
  // Without this the quad of the first pass would still be counted after HideAllKqa.
  device.ClearCalls();
  HideAllKqa(*App().kqa);
  DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
  EXPECT_TRUE(Quads().empty());
}

TEST_F(KqaDrawing, LoopingParentsAndStrayParentIndicesDrawAsUnparented) {
  KqaFileKey a;
  a.x = 10.0f;
  KqaFileKey b;
  b.x = 20.0f;
  KqaFileKey c;
  c.x = 30.0f;
  Load({Part(a, 2), Part(b, 1), Part(c, 99)});
  DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
  auto quads = Quads();
  ASSERT_EQ(3u, quads.size());
  EXPECT_FLOAT_EQ(320.0f + 30.0f - 50.0f, quads[2][0].x);  // parent 99 counts as none
  // Parts 1 and 2 name each other: one of them ends the loop, neither crashes the pass.
  EXPECT_FLOAT_EQ(320.0f + 30.0f - 50.0f, quads[0][0].x);
}

// A part thrown far off by its key or its position: corners beyond the int32 range saturate and a
// NaN position draws at 0, never an undefined conversion.
TEST_F(KqaDrawing, CornersBeyondTheIntegerRangeSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float keyX;
    float positionX;
    float expectedX;
  } cases[] = {{1e30f, 320.0f, 2147483647.0f}, {-1e30f, 320.0f, -2147483648.0f}, {0.0f, nan, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyX);
    KqaFileKey key;
    key.x = c.keyX;
    Load({Part(key)});
    // Written after Load, which sets the position to 320. Only x is changed, and a NaN here makes
    // the sum NaN for each corner whatever its offset.
    App().kqa->slots[0].animation->kqaPositionX = c.positionX;
    DrawKqaAnimations(*App().device, *App().kqa, ScreenScaleOf(App().text));
    auto quads = Quads();
    ASSERT_EQ(1u, quads.size());
    // All four corners share one x, since an image width of 100 is lost in a float of size 1e30.
    for (int corner = 0; corner < 4; ++corner) EXPECT_FLOAT_EQ(c.expectedX, quads[0][corner].x) << corner;
  }
}

}  // namespace
}  // namespace kq
