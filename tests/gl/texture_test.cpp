// Pixel tests of texture stage 0, sampling, alpha test and blending.
#include <gtest/gtest.h>

#include "gl_fixture.h"

namespace kq::testing {
namespace {

// Draws screen rectangles with and without a texture and compares pixels read back with colours
// worked out from texel, diffuse colour and background. Sampler, stage and render states stay set
// until changed, so the tests switch them between draws, and one Read can then check several
// settings side by side in separate regions. The two helpers set only part of that state: one
// gives minification and magnification the same filter but leaves the mip filter alone, the other
// makes alpha a product. Textures made by a test are released by it.
void UseFilter(GraphicsDevice& device, uint32_t filter) {
  device.SetSamplerState(SamplerState::MinFilter, filter);
  device.SetSamplerState(SamplerState::MagFilter, filter);
}

// The frame's stage set-up: colour and alpha both texture x diffuse.
void ModulateAlpha(GraphicsDevice& device) {
  // Only the alpha half is set here. The colour product and the second alpha argument rely on the
  // state already in place.
  device.SetTextureStageState(TextureStageState::AlphaArg1, TEXARG_TEXTURE);
  device.SetTextureStageState(TextureStageState::AlphaOp, TEXOP_MODULATE);
}

TEST_F(GlDeviceTest, UntexturedFacesShowTheirVertexColours) {
  // Released at once, to get a handle that was valid but no longer names a texture.
  DeviceHandle released = MakeTexture(1, 1, {0xFF0000FFu});
  Device().ReleaseTexture(released);
  ModulateAlpha(Device());
  Device().SetTexture(0);
  DrawScreenRect(0, 0, 32, 64, 0xFFC86432u);
  // A released texture is no texture.
  Device().SetTexture(released);
  // With no texture the diffuse colour must come out unchanged, here 50, 100, 200, not black or
  // multiplied by a stale texel.
  DrawScreenRect(32, 0, 64, 64, 0xFF3264C8u);
  Read();
  EXPECT_TRUE(Near(Pixel(16, 32), 200, 100, 50, 0));
  EXPECT_TRUE(Near(Pixel(48, 32), 50, 100, 200, 0));
}

TEST_F(GlDeviceTest, TextureColourIsModulatedByTheDiffuseColour) {
  // Texels run row by row from the top left: white and red, then green and grey.
  DeviceHandle texture = MakeTexture(2, 2, {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF808080u});
  ASSERT_NE(texture, 0u);
  Device().SetTexture(texture);
  DrawScreenRect(0, 0, 64, 64, 0xFFFF80FFu);
  Read();
  // Each texel spans 32 pixels, so 16 and 48 are texel centres and neighbours do not bleed in
  // under either filter. The diffuse green of 128 halves the green channel: 255 becomes 128, and
  // the grey's 128 becomes 64.
  EXPECT_TRUE(Near(Pixel(16, 16), 255, 128, 255));
  EXPECT_TRUE(Near(Pixel(48, 16), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(16, 48), 0, 128, 0));
  EXPECT_TRUE(Near(Pixel(48, 48), 128, 64, 128));
  Device().ReleaseTexture(texture);
}

// A black and a white texel across the whole width: point sampling switches at the middle, linear
// sampling fades, and wrapped addressing blends the left edge with the right texel.
TEST_F(GlDeviceTest, PointAndLinearSamplingWithWrappedAddressing) {
  DeviceHandle texture = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  Device().SetTexture(texture);

  UseFilter(Device(), FILTER_NONE);
  DrawScreenRect(0, 0, 64, 16, 0xFFFFFFFFu);
  DrawScreenRect(0, 16, 64, 32, 0xFFFFFFFFu, 0.0f, 2.0f);  // u 0..2: the pair twice
  UseFilter(Device(), FILTER_LINEAR);
  DrawScreenRect(0, 32, 64, 48, 0xFFFFFFFFu);
  // Clamping applies to u only and is set after the three wrapped strips are drawn.
  Device().SetSamplerState(SamplerState::AddressU, ADDRESS_CLAMP);
  DrawScreenRect(0, 48, 64, 64, 0xFFFFFFFFu);
  Read();
  // Pixel 31 has u = 31/64, just inside the black texel; pixel 32 has u = 0.5, where the white one
  // begins.
  EXPECT_TRUE(Near(Pixel(31, 8), 0, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(32, 8), 255, 255, 255, 0));
  // With the pair repeated, a texel is 16 pixels wide, so these columns are the four texel
  // centres.
  const int wrapped[4][2] = {{8, 0}, {24, 255}, {40, 0}, {56, 255}};
  for (const auto& [x, value] : wrapped) EXPECT_TRUE(Near(Pixel(x, 24), value, value, value, 0)) << "x " << x;
  // Linear sampling gives pure colours at the texel centres, 16 and 48, and an even mix half-way
  // between them at 32.
  EXPECT_TRUE(Near(Pixel(16, 40), 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(32, 40), 128, 128, 128));
  EXPECT_TRUE(Near(Pixel(48, 40), 255, 255, 255));
  EXPECT_TRUE(Near(Pixel(0, 40), 128, 128, 128));  // wrapped: half the right texel
  EXPECT_TRUE(Near(Pixel(0, 56), 0, 0, 0));        // clamped: the left texel alone
  Device().ReleaseTexture(texture);
}

// Levels red 4x4, green 2x2, blue 1x1: a 4-pixel quad showing 16 texels across samples level 2
// when the texture's mip levels are used.
TEST_F(GlDeviceTest, MipLevelsServeMinifiedDraws) {
  std::vector<uint32_t> red(16, 0xFFFF0000u), green(4, 0xFF00FF00u), blue(1, 0xFF0000FFu);
  // The levels only point into the vectors above, which must stay alive until CreateTexture has
  // run. Each level is half the size of the one before.
  TexturePixels levels[3] = {{4, 4, red.data()}, {2, 2, green.data()}, {1, 1, blue.data()}};
  DeviceHandle texture = Device().CreateTexture(levels, 3);
  ASSERT_NE(texture, 0u);
  Device().SetTexture(texture);
  const uint32_t mipFilters[3] = {FILTER_NONE, FILTER_POINT, FILTER_LINEAR};
  for (int i = 0; i < 3; ++i) {
    Device().SetSamplerState(SamplerState::MipFilter, mipFilters[i]);
    // Four repeats of 4 texels are 16 texels over 4 pixels, or 4 texels per pixel; log2(4) = 2
    // selects the blue level. The quads start at columns 8, 24 and 40, one for each mip filter.
    DrawScreenRect(8.0f + 16 * i, 8, 12.0f + 16 * i, 12, 0xFFFFFFFFu, 0.0f, 4.0f, 4.0f);
  }
  // The mip filter is still linear here, so this shows that enlarging stays on level 0 even with
  // mip levels in use.
  DrawScreenRect(0, 32, 64, 64, 0xFFFFFFFFu);  // magnified: level 0
  Read();
  // Without a mip filter even the minified quad reads the red level.
  EXPECT_TRUE(Near(Pixel(9, 9), 255, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(25, 9), 0, 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(41, 9), 0, 0, 255, 1));
  EXPECT_TRUE(Near(Pixel(32, 48), 255, 0, 0, 0));
  Device().ReleaseTexture(texture);
}

TEST_F(GlDeviceTest, AlphaTestDiscardsPixelsBelowTheReference) {
  // With blending on, a pixel of alpha 0 or 1 could pass the test and still look like background.
  Device().SetRenderState(RenderState::AlphaBlendEnable, 0);
  Device().SetRenderState(RenderState::AlphaTestEnable, 1);
  struct Case {
    uint32_t func;
    uint32_t reference;
    uint32_t alpha;
    bool drawn;
  };
  // The cases sit on and next to the reference to separate strict from inclusive comparisons: 128
  // against 128 fails for greater, 129 passes.
  const Case cases[] = {
      {CMP_GREATER_EQUAL, 1, 0, false}, {CMP_GREATER_EQUAL, 1, 1, true}, {CMP_GREATER_EQUAL, 1, 255, true},
      {CMP_GREATER, 128, 128, false},   {CMP_GREATER, 128, 129, true},   {CMP_LESS, 128, 127, true},
      {CMP_LESS, 128, 128, false},      {CMP_EQUAL, 77, 77, true},       {CMP_NEVER, 0, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "func " << c.func << " ref " << c.reference << " alpha " << c.alpha);
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    Device().SetRenderState(RenderState::AlphaFunc, c.func);
    Device().SetRenderState(RenderState::AlphaRef, c.reference);
    // The alpha goes into the top byte over plain red, so a surviving pixel differs clearly from
    // the background.
    DrawScreenRect(0, 0, 64, 64, (c.alpha << 24) | 0xFF0000u);
    Read();
    EXPECT_EQ(!IsBackground(32, 32), c.drawn);
  }
}

// Colour-keyed texels (alpha 0) vanish under the frame's alpha test and leave the depth buffer
// alone, so what lies behind shows through them.
TEST_F(GlDeviceTest, AlphaTestCutsTransparentTexelsOutOfTheDepthBuffer) {
  Device().SetRenderState(RenderState::AlphaTestEnable, 1);
  Device().SetRenderState(RenderState::AlphaRef, 1);
  Device().SetRenderState(RenderState::AlphaFunc, CMP_GREATER_EQUAL);
  ModulateAlpha(Device());
  DeviceHandle texture = MakeTexture(2, 1, {0x00000000u, 0xFFFF0000u});
  Device().SetTexture(texture);
  // The nearer layer is drawn first. If its transparent half wrote depth 0.2, the green layer at
  // 0.8 would be rejected there.
  DrawScreenRect(0, 0, 64, 64, 0xFFFFFFFFu, 0.2f);
  Device().SetTexture(0);
  // Green has full alpha and passes the alpha test, so depth alone decides where it appears.
  DrawScreenRect(0, 0, 64, 64, 0xFF00FF00u, 0.8f);
  Read();
  EXPECT_TRUE(Near(Pixel(16, 32), 0, 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(48, 32), 255, 0, 0, 0));
  Device().ReleaseTexture(texture);
}

TEST_F(GlDeviceTest, SourceAlphaBlending) {
  Device().SetRenderState(RenderState::AlphaBlendEnable, 1);
  Device().SetRenderState(RenderState::SrcBlend, BLEND_SRC_ALPHA);
  Device().SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
  ModulateAlpha(Device());
  DrawScreenRect(0, 0, 32, 32, 0x80FF0000u);
  // Texture alpha times diffuse alpha: 0x80 x 0x80 is a quarter.
  DeviceHandle texture = MakeTexture(1, 1, {0x80FFFFFFu});
  Device().SetTexture(texture);
  DrawScreenRect(32, 0, 64, 32, 0x80FFFFFFu);
  Device().SetTexture(0);
  // Turned off before the last rectangle, which uses the same half-transparent red and must arrive
  // as full red.
  Device().SetRenderState(RenderState::AlphaBlendEnable, 0);
  DrawScreenRect(0, 32, 32, 64, 0x80FF0000u);
  Read();
  const float half = 128 / 255.0f;
  const float quarter = half * half;
  // The background is 16, 32, 48. Red becomes 128 + 16 x 0.498, about 136; green and blue keep
  // 0.498 of theirs, 16 and 24. Adding 0.5 rounds to nearest before the cast cuts off the
  // fraction.
  EXPECT_TRUE(Near(Pixel(16, 16), static_cast<int>(255 * half + 16 * (1 - half) + 0.5f),
                   static_cast<int>(32 * (1 - half) + 0.5f), static_cast<int>(48 * (1 - half) + 0.5f)));
  // White at a weight of about 0.252 adds 64 to each channel, and 0.748 of the background remains:
  // 76, 88 and 100.
  EXPECT_TRUE(Near(Pixel(48, 16), static_cast<int>(255 * quarter + 16 * (1 - quarter) + 0.5f),
                   static_cast<int>(255 * quarter + 32 * (1 - quarter) + 0.5f),
                   static_cast<int>(255 * quarter + 48 * (1 - quarter) + 0.5f), 2));
  EXPECT_TRUE(Near(Pixel(16, 48), 255, 0, 0, 0));
  EXPECT_EQ(Pixel(16, 16).a, 255);  // the back buffer stays opaque
  Device().ReleaseTexture(texture);
}

TEST_F(GlDeviceTest, UpdateTextureRewritesARectangle) {
  DeviceHandle texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
  std::vector<uint32_t> red(4, 0xFFFF0000u);
  // The 2x2 block at (2, 2) just fits into the lower right quarter of the 4x4 texture.
  EXPECT_TRUE(Device().UpdateTexture(texture, 2, 2, {2, 2, red.data()}));
  // Columns 3 and 4 would be needed but the last is 3, so the call must fail, as must the negative
  // offset below.
  EXPECT_FALSE(Device().UpdateTexture(texture, 3, 2, {2, 2, red.data()}));
  EXPECT_FALSE(Device().UpdateTexture(texture, -1, 0, {2, 2, red.data()}));
  Device().SetTexture(texture);
  DrawScreenRect(0, 0, 64, 64, 0xFFFFFFFFu);
  Read();
  // The sampled points lie where four texels of equal colour meet, so the exact match holds under
  // either filter.
  EXPECT_TRUE(Near(Pixel(16, 16), 255, 255, 255, 0));
  EXPECT_TRUE(Near(Pixel(48, 16), 255, 255, 255, 0));
  EXPECT_TRUE(Near(Pixel(48, 48), 255, 0, 0, 0));
  Device().ReleaseTexture(texture);
}

}  // namespace
}  // namespace kq::testing
