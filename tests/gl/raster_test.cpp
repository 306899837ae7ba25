// Pixel tests of rasterisation: screen-vertex coverage, culling, fill and shade modes, depth,
// multisampling.
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "scene/camera_light.h"

namespace kq::testing {
namespace {

// Draws small shapes through the device, reads the back buffer and compares single pixels, or
// counts of drawn pixels, with values worked out by hand. The tests set render state, draw, call
// Read and only then look at pixels. State stays on the device between draws, so a test that
// compares modes changes one setting and draws the same shape again. Where leftovers of an earlier
// pass would spoil a count or a depth order, colour and depth are cleared in between.
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;

// The floats are the quad's edges; the ints are the first and last pixels covered, both inclusive.
// Pixel n is covered when x0 <= n < x1, so 10 to 30 gives columns 10 to 29, and 4.5 to 8.5 gives 5
// to 8.
struct RectCase {
  float x0, y0, x1, y1;
  int firstColumn, lastColumn, firstRow, lastRow;
};

// Pixel centres lie on integer coordinates: an edge through a centre keeps the pixels on its left
// and top side, and an edge half-way between centres is where the device had it, not half a pixel off.
TEST_F(GlDeviceTest, ScreenQuadCoversExactlyItsPixels) {
  const RectCase cases[] = {
      {10.0f, 10.0f, 30.0f, 20.0f, 10, 29, 10, 19},
      {4.5f, 40.5f, 8.5f, 44.5f, 5, 8, 41, 44},
      {0.0f, 0.0f, 64.0f, 64.0f, 0, 63, 0, 63},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "quad " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    DrawScreenRect(c.x0, c.y0, c.x1, c.y1, RED);
    Read();
    // Mismatches are summed so that a shifted edge gives one failure per quad instead of one per
    // pixel.
    int wrong = 0;
    for (int y = 0; y < GL_TEST_SIDE; ++y) {
      for (int x = 0; x < GL_TEST_SIDE; ++x) {
        bool inside = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
        // Counts both holes inside the quad and stray pixels outside it.
        if (inside != !IsBackground(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The loop only tells drawn from background, so the colour is checked separately at the first
    // covered corner.
    EXPECT_TRUE(Near(Pixel(c.firstColumn, c.firstRow), 255, 0, 0, 0));
  }
}

// Counter-clockwise on screen is culled, for screen and transformed triangles, in every fill mode.
TEST_F(GlDeviceTest, CounterClockwiseTrianglesAreCulled) {
  const uint32_t fills[] = {FILL_SOLID, FILL_WIREFRAME, FILL_POINT};
  for (uint32_t fill : fills) {
    SCOPED_TRACE(::testing::Message() << "fill " << fill);
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    Device().SetRenderState(RenderState::FillMode, fill);
    // Screen: clockwise left, counter-clockwise right.
    DrawScreen(PrimitiveType::TriangleList, {Screen(4, 4, RED), Screen(28, 4, RED), Screen(4, 28, RED)});
    // The same shape as on the left, moved by 32, with the last two corners swapped to reverse the
    // winding.
    DrawScreen(PrimitiveType::TriangleList, {Screen(36, 4, RED), Screen(36, 28, RED), Screen(60, 4, RED)});
    // Transformed (identity matrices, unlit): clockwise bottom left, counter-clockwise bottom right.
    Device().SetRenderState(RenderState::Lighting, 0);
    Device().SetFVF(FVF_STAGING_VERTEX);
    StagingVertex world[6];
    // Here y points up, so negative y lands in the lower half of the target. An x of -0.9 to -0.1
    // maps to about columns 3 to 29, which keeps the triangles within their own quadrants.
    const float corners[6][2] = {{-0.9f, -0.1f}, {-0.1f, -0.1f}, {-0.9f, -0.9f},
                                 {0.1f, -0.1f},  {0.1f, -0.9f},  {0.9f, -0.1f}};
    for (int i = 0; i < 6; ++i) {
      world[i].position = {corners[i][0], corners[i][1], 0.5f};
      world[i].diffuse = GREEN;
    }
    Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 2, world, sizeof(StagingVertex));
    Read();
    int drawn[2][2] = {};  // [bottom][right]
    for (int y = 0; y < GL_TEST_SIDE; ++y) {
      for (int x = 0; x < GL_TEST_SIDE; ++x) drawn[y >= 32][x >= 32] += IsBackground(x, y) ? 0 : 1;
    }
    // Three is the least that all fill modes guarantee: point fill leaves just the three corners.
    EXPECT_GE(drawn[0][0], 3);
    EXPECT_GE(drawn[1][0], 3);
    EXPECT_EQ(drawn[0][1], 0);
    EXPECT_EQ(drawn[1][1], 0);
  }
}

TEST_F(GlDeviceTest, WireframeAndPointFillDrawEdgesAndCorners) {
  // Clockwise on screen, so culling leaves it alone.
  const std::vector<ScreenVertex> triangle = {Screen(8, 8, RED), Screen(56, 8, RED), Screen(8, 56, RED)};
  Device().SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
  DrawScreen(PrimitiveType::TriangleList, triangle);
  Read();
  EXPECT_FALSE(IsBackground(30, 8));  // top edge
  EXPECT_FALSE(IsBackground(8, 30));  // left edge
  EXPECT_TRUE(IsBackground(20, 20));  // inside
  // The legs and the diagonal take about 48 pixels apiece, roughly 144 together and under the
  // limit of 168. A filled triangle would cover over 1100.
  EXPECT_LT(CountDrawn(), 3 * 56);

  // The outline must go first, or its pixels would be counted with the points.
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  Device().SetRenderState(RenderState::FillMode, FILL_POINT);
  DrawScreen(PrimitiveType::TriangleList, triangle);
  Read();
  EXPECT_EQ(CountDrawn(), 3);
  EXPECT_FALSE(IsBackground(8, 8));
  EXPECT_FALSE(IsBackground(56, 8));
  EXPECT_FALSE(IsBackground(8, 56));
}

TEST_F(GlDeviceTest, PointAndLineListsAreOnePixelWide) {
  DrawScreen(PrimitiveType::PointList, {Screen(5, 6, RED), Screen(40, 50, GREEN)});
  DrawScreen(PrimitiveType::LineList, {Screen(10, 30, BLUE), Screen(50, 30, BLUE)});
  Read();
  EXPECT_TRUE(Near(Pixel(5, 6), 255, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(40, 50), 0, 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(30, 30), 0, 0, 255, 0));
  EXPECT_TRUE(IsBackground(30, 29));
  EXPECT_TRUE(IsBackground(30, 31));
  // Two points plus the line. Columns 10 to 50 are 41 pixels, and the expected 40 means that one
  // end pixel of the line stays undrawn.
  EXPECT_EQ(CountDrawn(), 2 + 40);
}

// Flat shading takes the first vertex's colour for the whole triangle; Gouraud interpolates.
TEST_F(GlDeviceTest, FlatAndGouraudShading) {
  const std::vector<ScreenVertex> triangle = {Screen(0, 0, RED), Screen(64, 0, GREEN), Screen(0, 64, BLUE)};
  Device().SetRenderState(RenderState::ShadeMode, SHADE_FLAT);
  DrawScreen(PrimitiveType::TriangleList, triangle);
  Read();
  EXPECT_TRUE(Near(Pixel(1, 1), 255, 0, 0, 0));
  // This pixel lies near the green corner and the next one near the blue corner, where
  // interpolation would show most.
  EXPECT_TRUE(Near(Pixel(55, 2), 255, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(2, 55), 255, 0, 0, 0));

  Device().SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
  // Drawn over the flat triangle without a clear; it replaces it because equal depth passes.
  DrawScreen(PrimitiveType::TriangleList, triangle);
  Read();
  // At pixel (x, y) the weights are 1 - (x + y) / 64, x / 64, y / 64.
  EXPECT_TRUE(Near(Pixel(16, 16), 128, 64, 64, 2));
  // The weights are 1 - 56/64 = 0.125, 48/64 = 0.75 and 8/64 = 0.125, which gives 32, 191 and 32.
  EXPECT_TRUE(Near(Pixel(48, 8), 32, 191, 32, 2));
  EXPECT_TRUE(Near(Pixel(8, 48), 32, 32, 191, 2));
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerSurface) {
  // Screen vertices are depth-tested too.
  DrawScreenRect(0, 0, 32, 64, RED, 0.2f);
  // Farther than the red, so it must leave no trace in the left half.
  DrawScreenRect(0, 0, 32, 64, GREEN, 0.8f);
  // Equal depth passes (less-or-equal).
  DrawScreenRect(0, 32, 32, 64, BLUE, 0.2f);
  // With the depth test off the later one wins.
  Device().SetRenderState(RenderState::ZEnable, 0);
  // The right half is still untouched, so the draws with the depth test off do not disturb the
  // results on the left.
  DrawScreenRect(32, 0, 64, 64, RED, 0.2f);
  DrawScreenRect(32, 0, 64, 64, GREEN, 0.8f);
  Read();
  EXPECT_TRUE(Near(Pixel(16, 16), 255, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(16, 48), 0, 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(48, 16), 0, 255, 0, 0));
}

// The projection's depth range 0..1 orders transformed triangles, whichever is drawn first.
TEST_F(GlDeviceTest, ProjectedDepthOrdersTriangles) {
  // The eye is 10 units in front of the origin, so the triangles at z 0 and z 30 are at distances
  // 10 and 40. With the projection below, their depths are about 0.900 and 0.975.
  Device().SetTransform(TransformKind::View, LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
  Device().SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 65000.0f));
  Device().SetRenderState(RenderState::Lighting, 0);
  Device().SetFVF(FVF_STAGING_VERTEX);
  auto triangle = [](float z, float size, uint32_t colour, StagingVertex* out) {
    // Bottom left, top, bottom right: clockwise as seen from the eye, so neither triangle is
    // culled.
    const float corners[3][2] = {{-size, -size}, {0.0f, size}, {size, -size}};
    for (int i = 0; i < 3; ++i) {
      out[i].position = {corners[i][0], corners[i][1], z};
      out[i].diffuse = colour;
    }
  };
  StagingVertex nearer[3];
  StagingVertex farther[3];
  triangle(0.0f, 2.0f, RED, nearer);
  triangle(30.0f, 20.0f, GREEN, farther);
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nearer, sizeof(StagingVertex));
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, farther, sizeof(StagingVertex));
  Read();
  EXPECT_TRUE(Near(Pixel(32, 32), 255, 0, 0, 0));
  // Depth must be cleared too. Otherwise the near triangle's old depth would reject the far one at
  // the centre, and the reversed order would not be tested.
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, farther, sizeof(StagingVertex));
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nearer, sizeof(StagingVertex));
  Read();
  EXPECT_TRUE(Near(Pixel(32, 32), 255, 0, 0, 0));
  // Row 10 is above the near triangle, whose tip reaches about row 16, so the far one shows there.
  EXPECT_TRUE(Near(Pixel(32, 10), 0, 255, 0, 0));
}

TEST_F(GlDeviceTest, MultisampledBackBufferSmoothsEdgesAndReadsBack) {
  ASSERT_TRUE(Device().Reset({GL_TEST_SIDE, GL_TEST_SIDE, true}));
  EXPECT_TRUE(Device().Multisampled());
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  DrawScreen(PrimitiveType::TriangleList,
             {Screen(0, 0, 0xFFFFFFFFu), Screen(64, 0, 0xFFFFFFFFu), Screen(0, 64, 0xFFFFFFFFu)});
  Read();
  EXPECT_TRUE(Near(Pixel(10, 10), 255, 255, 255, 0));
  EXPECT_TRUE(Near(Pixel(50, 50), 0, 0, 0, 0));
  int partial = 0;
  for (int x = 1; x < GL_TEST_SIDE; ++x) {
    // The long edge x + y = 64 runs through the centres of these pixels, so only part of their
    // samples are covered. Without multisampling they would be fully black or white and the count
    // would be 0.
    Rgba p = Pixel(x, GL_TEST_SIDE - x);
    if (p.r > 0 && p.r < 255) ++partial;
  }
  EXPECT_GT(partial, 48);
  EXPECT_EQ(Pixel(50, 50).a, 255);
}

}  // namespace
}  // namespace kq::testing
