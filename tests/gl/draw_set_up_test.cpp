// Back-to-back draws on the GL device: a draw that differs from the one before only in its world
// matrices reuses that draw's set-up, and everything else that changes in between still shows.
#include <gtest/gtest.h>

#include <vector>

#include "base/matrix_math.h"
#include "gl_fixture.h"
#include "scene/camera_light.h"

namespace kq::testing {
namespace {

// Between two quads drawn with texture A (red), something happens; the second quad shows `r, g, b`.
struct BetweenDraws {
  const char* name;
  void (*change)(GlDevice& device, DeviceHandle a, DeviceHandle b);
  int r, g, b;
};

const BetweenDraws CASES[] = {
    {"nothing", [](GlDevice&, DeviceHandle, DeviceHandle) {}, 255, 0, 0},
    {"another texture set", [](GlDevice& d, DeviceHandle, DeviceHandle b) { d.SetTexture(b); }, 0, 0, 255},
    {"another texture written",
     [](GlDevice& d, DeviceHandle, DeviceHandle b) {
       const uint32_t green = 0xFF00FF00u;
       const TexturePixels pixels{1, 1, &green};
       EXPECT_TRUE(d.UpdateTexture(b, 0, 0, pixels));
     },
     255, 0, 0},
    {"the texture released", [](GlDevice& d, DeviceHandle a, DeviceHandle) { d.ReleaseTexture(a); }, 255, 255,
     255},
    {"a stage state",
     [](GlDevice& d, DeviceHandle, DeviceHandle) {
       d.SetTextureStageState(TextureStageState::ColorOp, TEXOP_SELECT_ARG2);
     },
     255, 255, 255},
    {"blending",
     [](GlDevice& d, DeviceHandle, DeviceHandle) {
       d.SetRenderState(RenderState::AlphaBlendEnable, 1);
       d.SetRenderState(RenderState::SrcBlend, BLEND_ZERO);
       d.SetRenderState(RenderState::DestBlend, BLEND_ONE);
     },
     0x10, 0x20, 0x30},
};

// With the general program alone too, where a change of texture keeps the program.
TEST_F(GlDeviceTest, WhatChangesBetweenBackToBackDrawsShows) {
  const GlDevice::ProgramVariants modes[3] = {GlDevice::ProgramVariants::GeneralOnly,
                                              GlDevice::ProgramVariants::WhenNeeded,
                                              GlDevice::ProgramVariants::BetweenFrames};
  for (GlDevice::ProgramVariants mode : modes) {
    for (const BetweenDraws& c : CASES) {
      GlDevice& d = Device();
      d.SetProgramVariants(mode);
      d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
      d.SetRenderState(RenderState::AlphaBlendEnable, 0);
      d.SetTextureStageState(TextureStageState::ColorOp, TEXOP_MODULATE);
      const DeviceHandle a = MakeTexture(1, 1, {0xFFFF0000u});
      const DeviceHandle b = MakeTexture(1, 1, {0xFF0000FFu});
      d.SetTexture(a);
      DrawScreenRect(0, 0, 32, 64, 0xFFFFFFFFu);
      c.change(d, a, b);
      DrawScreenRect(32, 0, 64, 64, 0xFFFFFFFFu);
      Read();
      const int m = static_cast<int>(mode);
      EXPECT_TRUE(Near(Pixel(16, 32), 255, 0, 0, 0)) << c.name << ", variants " << m;
      EXPECT_TRUE(Near(Pixel(48, 32), c.r, c.g, c.b, 0)) << c.name << ", variants " << m;
      d.ReleaseTexture(a);
      d.ReleaseTexture(b);
    }
  }
  Device().SetProgramVariants(GlDevice::ProgramVariants::BetweenFrames);
  Device().SetTextureStageState(TextureStageState::ColorOp, TEXOP_MODULATE);
  Device().SetRenderState(RenderState::AlphaBlendEnable, 0);
}

// Quads that differ in their world matrices alone, one after another: each lands where its own
// matrix puts it.
TEST_F(GlDeviceTest, BackToBackDrawsTakeTheirOwnWorldMatrices) {
  GlDevice& d = Device();
  d.SetTransform(TransformKind::View, LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f));
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::CullMode, CULL_NONE);
  d.SetTexture(0);
  StagingVertex quad[6];
  const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 6; ++i) {
    quad[i].position = {corners[i][0], corners[i][1], 0};
    quad[i].diffuse = 0xFFFFFFFFu;
  }
  const float offsets[3] = {-3.0f, -0.5f, 2.0f};
  for (float x : offsets) {
    d.SetTransform(TransformKind::World, ComposeObjectMatrix(x, -0.5f, 0, 0, 0, 0, 1, 1, 1));
    d.SetFVF(FVF_STAGING_VERTEX);
    d.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(StagingVertex));
  }
  d.SetTransform(TransformKind::World, Matrix4{});
  Read();
  // At z = 0 the 64 pixels span 10 tan(22.5) x 2 units: 7.7 pixels a unit, the centre at 32.
  const int centres[3] = {32 - 19, 32, 32 + 19};
  for (int x : centres) EXPECT_TRUE(Near(Pixel(x, 32), 255, 255, 255, 0)) << "x " << x;
  EXPECT_TRUE(IsBackground(32 - 10, 32));
  EXPECT_TRUE(IsBackground(32 + 10, 32));
}

}  // namespace
}  // namespace kq::testing
