// Batched model points and lines against one draw each: the same bytes on the GL device, blending
// and overlaps included.
#include "render/point_line_batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "gl_fixture.h"
#include "scene/camera_light.h"

namespace kq::testing {
namespace {

// Draws one list of points and lines twice, first with a call for each and then through a
// PointLineBatch, and compares the two read-backs byte by byte. Blending makes the order of
// overlapping primitives visible, so the batch has to keep it across changes between points and
// lines.
TEST_F(GlDeviceTest, BatchedPointsAndLinesDrawTheBytesOfSingleDraws) {
  GlDevice& d = Device();
  d.SetTransform(TransformKind::View, LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f));
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, BLEND_SRC_ALPHA);
  d.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
  // Points and lines that cross and overlap, with half-transparent colours, in runs of each kind.
  struct Primitive {
    int corners;
    ModelPointEnd ends[2];
  };
  std::vector<Primitive> primitives;
  for (int i = 0; i < 60; ++i) {
    Primitive p;
    // Runs of seven, lines first: 0 to 6 are lines, 7 to 13 points, and the last run, 56 to 59, is
    // four lines.
    p.corners = (i / 7) % 2 == 0 ? 2 : 1;
    for (int k = 0; k < 2; ++k) {
      ModelPointEnd& e = p.ends[k];
      // x runs from -4 to 4 and y from -4 to 3. The ends of a line are never the same, since 13 %
      // 9 = 4 always parts their x.
      e.position = {static_cast<float>((i * 7 + k * 13) % 9) - 4.0f,
                    static_cast<float>((i * 5 + k * 3) % 8) - 4.0f, 0.1f * (i % 4)};
      e.r = (i * 40) % 256;
      e.g = 255 - (i * 25) % 256;
      e.b = (i * 90) % 256;
      e.a = 100 + (i * 11) % 156;
    }
    primitives.push_back(p);
  }
  auto read = [&d]() {
    std::vector<uint8_t> rgba;
    d.EndScene();
    EXPECT_TRUE(d.ReadBackBuffer(rgba));
    d.BeginScene();
    return rgba;
  };

  for (const Primitive& p : primitives) {
    if (p.corners == 1) DrawModelPoint(d, p.ends[0]);
    if (p.corners == 2) DrawModelLine(d, p.ends[0], p.ends[1]);
  }
  const std::vector<uint8_t> single = read();

  d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  PointLineBatch batch(d);
  for (const Primitive& p : primitives) {
    if (p.corners == 1) batch.AddPoint(p.ends[0]);
    if (p.corners == 2) batch.AddLine(p.ends[0], p.ends[1]);
  }
  // Primitives may still be waiting in the batch, so it is flushed before the read.
  batch.Flush();
  const std::vector<uint8_t> batched = read();

  // The loop below indexes both pictures by the size of the first, so a mismatch must stop the
  // test here.
  ASSERT_EQ(single.size(), batched.size());
  int drawn = 0;
  int differing = 0;
  for (size_t i = 0; i + 3 < single.size(); i += 4) {
    drawn += single[i] != 0x10 || single[i + 1] != 0x20 || single[i + 2] != 0x30;
    for (size_t c = 0; c < 4; ++c) differing += single[i + c] != batched[i + c];
  }
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(0, differing);
}

}  // namespace
}  // namespace kq::testing
