// The frame render pass on the recording device: the order of its calls, the scene light and
// material, the fade overlay, the screen primitives, and the frames it does not draw.
#include "render/render_frame.h"

#include <gmock/gmock.h>

#include <string>

#include "display/display_device.h"
#include "display/frame_presentation.h"
#include "media/media_state.h"
#include "render/screen_text.h"
#include "render/screen_primitives.h"
#include "render_fixture.h"

namespace kq {
namespace {

using ::testing::ElementsAreArray;

// Frames are drawn on a recording device, and the calls it logged are checked for their order,
// colours, light, vertices and what is left out. A test sets scene, text or media state on the
// player behind App(), clears the recorded calls where earlier ones would disturb its counts,
// draws, and reads the outcome back through Calls or Log. RenderFrame serves the checks of the
// scene itself; PresentFrame serves those that involve a video picture, queued text or Present. A
// second fixture checks how 2D corners are scaled when the back buffer is not 640 x 480.
class RenderFrameTest : public testing::RenderTest {
 protected:
  // One frame drawn after a frame that made the font objects, so only the frame's own calls remain.
  std::vector<std::string> DrawnFrame() {
    RenderFrame(App());
    // Clearing any earlier would leave the font creation of the first frame in the log, and the
    // exact call lists would no longer match.
    device.ClearCalls();
    RenderFrame(App());
    return device.Log();
  }
};

// Only the two ends of the log are compared, so the 3D passes between them may change their own
// calls without touching this test. Each background component of 128 is 0x80, which gives the
// clear colour 0xFF808080 with opaque alpha. A fade value of 1 keeps the overlay's draw out of the
// frame.
TEST_F(RenderFrameTest, EmptySceneCallsInOrder) {
  SetBackgroundColour(App().scene, 128, 128, 128);
  SetFadeValue(App().scene, 1.0f);
  // Up to the 3D passes, which set their own states.
  const std::vector<std::string> before = {
      "Clear(3, 0xFF808080, 1)",
      "SetRenderState(ShadeMode, 2)",
      "SetRenderState(AlphaBlendEnable, 1)",
      "SetMaterial()",
      "SetLight(1)",
      "LightEnable(1, 1)",
      "BeginScene()",
      // per-frame defaults
      "SetSamplerState(MinFilter, 2)",
      "SetSamplerState(MagFilter, 2)",
      "SetSamplerState(MipFilter, 2)",
      "SetTextureStageState(ColorArg1, 2)",
      "SetTextureStageState(ColorArg2, 0)",
      "SetTextureStageState(ColorOp, 4)",
      "SetRenderState(DitherEnable, 1)",
      "SetRenderState(ZEnable, 1)",
      "SetRenderState(NormalizeNormals, 1)",
      "SetRenderState(AlphaBlendEnable, 1)",
      "SetRenderState(AlphaTestEnable, 1)",
      "SetRenderState(AlphaRef, 1)",
      "SetRenderState(AlphaFunc, 7)",
      "SetRenderState(ShadeMode, 2)",
      "SetRenderState(SrcBlend, 5)",
      "SetRenderState(DestBlend, 6)",
      "SetTextureStageState(AlphaArg1, 2)",
      "SetTextureStageState(AlphaOp, 4)",
      "SetRenderState(FillMode, 3)",
      "SetSamplerState(AddressU, 1)",
      "SetSamplerState(AddressV, 1)",
      "SetRenderState(AlphaBlendEnable, 1)",
  };
  // After them: the 2D set-up, the (empty) 2D passes, the text pass with nothing to draw.
  const std::vector<std::string> after = {
      "SetTransform(World)",
      "SetTexture(0)",
      "SetSamplerState(MinFilter, 0)",
      "SetSamplerState(MagFilter, 0)",
      "SetTexture(0)",
      "SetTexture(0)",
      "EndScene()",
  };
  std::vector<std::string> log = DrawnFrame();
  // Guards the iterator arithmetic below: in a shorter log, the end of the first range or the
  // start of the second would lie outside the vector.
  ASSERT_GE(log.size(), before.size() + after.size());
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + before.size()), ElementsAreArray(before));
  EXPECT_THAT(std::vector<std::string>(log.end() - after.size(), log.end()), ElementsAreArray(after));
  EXPECT_EQ(device.DrawsOutsideScene(), 0);
  EXPECT_FALSE(device.InScene());
  // Row 3 of the matrix holds the translation, so the frame leaves no sideways shift in the world
  // transform.
  EXPECT_EQ(device.State().Get(TransformKind::World).m[3][0], 0.0f);
}

// Red 0x1FF keeps 0xFF and blue 0x110 keeps 0x10, so the packed colour is 0xFFFF0010. Without the
// mask, the ninth bit of blue would spill into green and that of red into alpha.
TEST_F(RenderFrameTest, ClearColourTakesTheLowEightBitsOfEachComponent) {
  SetBackgroundColour(App().scene, 0x1FF, 0, 0x110);
  RenderFrame(App());
  auto clears = Calls(DeviceOp::Clear);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0]->value, 0xFFFF0010u);
  EXPECT_EQ(clears[0]->key, CLEAR_TARGET | CLEAR_DEPTH);
}

// The components of each colour differ, so a swapped channel shows up, and so does a mix-up of the
// light and ambient colours.
TEST_F(RenderFrameTest, SceneLightAndFrameMaterial) {
  SetLightColour(App().scene, 0.5f, 0.25f, 1.0f);
  SetAmbientColour(App().scene, 0.15f, 0.2f, 0.3f);
  SetLightPosition(App().scene, -500.0f, 500.0f, -500.0f);
  RenderFrame(App());
  auto lights = Calls(DeviceOp::SetLight);
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0]->key, 1u);
  const Light& light = lights[0]->light;
  EXPECT_EQ(light.type, LightType::Point);
  EXPECT_FLOAT_EQ(light.diffuse.g, 0.25f);
  EXPECT_FLOAT_EQ(light.diffuse.a, 0.0f);
  // The light's red is 0.5, so a specular red of 1 shows that the specular colour does not follow
  // the light colour.
  EXPECT_FLOAT_EQ(light.specular.r, 1.0f);
  EXPECT_FLOAT_EQ(light.specular.a, 0.0f);
  EXPECT_FLOAT_EQ(light.ambient.b, 0.3f);
  EXPECT_FLOAT_EQ(light.position.x, -500.0f);
  EXPECT_FLOAT_EQ(light.direction.y, -1.0f);
  EXPECT_FLOAT_EQ(light.range, 65000.0f);
  EXPECT_FLOAT_EQ(light.attenuation0, 1.0f);
  // One sum covers five fields that are expected to be zero. With attenuation0 at 1 and the other
  // two attenuation terms at 0, the light does not weaken with distance inside its range.
  EXPECT_FLOAT_EQ(light.attenuation1 + light.attenuation2 + light.falloff + light.theta + light.phi, 0.0f);
  EXPECT_TRUE(device.State().lightEnabled[1]);

  const Material& material = Calls(DeviceOp::SetMaterial)[0]->material;
  EXPECT_FLOAT_EQ(material.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(material.ambient.r, 1.0f);
  EXPECT_FLOAT_EQ(material.specular.r + material.emissive.g, 0.0f);
  EXPECT_FLOAT_EQ(material.power, 20.0f);
}

TEST_F(RenderFrameTest, FadeOverlayCoversTheFrameWithTheFadeAlpha) {
  struct Case {
    float fade;
    int alpha;  // 0: no overlay
  };
  // The alpha is (1 - fade) * 255 rounded to the nearest whole number: 0.5 gives 127.5 and so 128,
  // and 0.998 gives about 0.51 and so 1. Cutting off the fraction would give 127 and 0 instead.
  const Case cases[] = {{1.0f, 0}, {0.5f, 128}, {0.0f, 255}, {0.998f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    // Written straight to the field, so the frame sees exactly the value in the table.
    App().scene.fadeValue = c.fade;
    device.ClearCalls();
    RenderFrame(App());
    auto draws = Calls(DeviceOp::DrawPrimitiveUP);
    if (c.alpha == 0) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    const DeviceCall& draw = *draws[0];
    EXPECT_EQ(draw.key, static_cast<uint32_t>(PrimitiveType::TriangleFan));
    EXPECT_EQ(draw.state.fvf, FVF_SCREEN_VERTEX);
    EXPECT_EQ(draw.state.texture, 0u);
    auto vertices = draw.VerticesAs<ScreenVertex>();
    ASSERT_EQ(vertices.size(), 4u);
    // The corners run clockwise from the top left, and the fan turns them into the triangles 0, 1,
    // 2 and 0, 2, 3, which together fill the 640 x 480 frame.
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(vertices[i].x, corners[i][0]);
      EXPECT_FLOAT_EQ(vertices[i].y, corners[i][1]);
      // The shift puts the alpha in the top byte and leaves red, green and blue at zero, so the
      // overlay is black: an alpha of 128 gives 0x80000000.
      EXPECT_EQ(vertices[i].diffuse, static_cast<uint32_t>(c.alpha) << 24);
    }
    EXPECT_FLOAT_EQ(vertices[0].u, 0.01f);
    EXPECT_FLOAT_EQ(vertices[2].v, 0.99f);
    // The overlay is the last draw, inside the scene.
    EXPECT_EQ(device.Calls().back().op, DeviceOp::EndScene);
    EXPECT_EQ(device.DrawsOutsideScene(), 0);
  }
}

TEST_F(RenderFrameTest, AVideoPictureReplacesTheSceneWhileAVideoPlays) {
  App().videoPlaying = true;
  // A fade of 0 and a queued text would both add draws to an ordinary frame. That makes the single
  // draw expected further down proof that both are left out.
  App().scene.fadeValue = 0.0f;
  PrintText(App().text, App().frame.stepsRemaining, 10, 10, "hidden");
  device.ClearCalls();
  PresentFrame(App());  // no picture yet: a black frame
  EXPECT_TRUE(Calls(DeviceOp::DrawPrimitiveUP).empty());
  EXPECT_EQ(Calls(DeviceOp::Present).size(), 1u);
  // The queued text is dropped although it was never drawn, so texts cannot pile up while a video
  // plays.
  EXPECT_EQ(App().text.count, 0);

  VideoFrame& picture = App().media->frame;
  picture.width = 2;
  picture.height = 1;
  // Two RGBA pixels, red then blue: width 2 * height 1 * 4 bytes makes the 8 values. Pixels and
  // serial then stay as they are for both of the next two frames, so the second of them has
  // nothing new to send.
  picture.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  picture.serial = 1;
  const int texturesBefore = device.LiveTextureCount();
  device.ClearCalls();
  PresentFrame(App());
  auto draws = Calls(DeviceOp::DrawPrimitiveUP);
  ASSERT_EQ(draws.size(), 1u);  // the picture only: no scene, no text, no fade overlay
  ASSERT_EQ(device.LiveTextureCount(), texturesBefore + 1);
  EXPECT_TRUE(Calls(DeviceOp::SetLight).empty());
  device.ClearCalls();
  PresentFrame(App());  // the same picture is not sent again
  EXPECT_TRUE(Calls(DeviceOp::CreateTexture).empty());
  EXPECT_TRUE(Calls(DeviceOp::UpdateTexture).empty());

  // The picture is still in the media state, so the cleared flag alone brings the scene back, with
  // its light.
  App().videoPlaying = false;
  device.ClearCalls();
  PresentFrame(App());
  EXPECT_FALSE(Calls(DeviceOp::SetLight).empty());
  EXPECT_EQ(Calls(DeviceOp::Present).size(), 1u);
}

// A clip that leaves the scene running: the scene is drawn as usual (its text pass included), then
// the picture covers the whole back buffer, after the fade overlay.
TEST_F(RenderFrameTest, AClipThatDoesNotFreezeTheSceneIsDrawnOverIt) {
  // videoPlaying stays false in this test. An open window with video content is enough to lay the
  // picture over the running scene.
  App().media->windowOpen = true;
  App().media->content = MediaContent::Video;
  App().scene.fadeValue = 0.5f;
  VideoFrame& picture = App().media->frame;
  picture.width = 2;
  picture.height = 1;
  picture.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  picture.serial = 1;
  PrintText(App().text, App().frame.stepsRemaining, 10, 10, "behind");
  device.ClearCalls();
  PresentFrame(App());
  EXPECT_FALSE(Calls(DeviceOp::SetLight).empty());
  // The text pass ran: the text has moved to lastFrameText and the queue is empty.
  ASSERT_EQ(App().lastFrameText.size(), 1u);
  EXPECT_EQ(App().text.count, 0);
  auto draws = Calls(DeviceOp::DrawPrimitiveUP);
  ASSERT_GE(draws.size(), 2u);  // the fade overlay, the text, then the picture
  const DeviceCall& last = *draws.back();
  EXPECT_NE(last.state.texture, 0u);
  auto quad = last.VerticesAs<ScreenVertex>();
  ASSERT_EQ(quad.size(), 4u);
  // The quad is shifted by half a pixel, from 0 to -0.5 and from 640 to 639.5. In the Direct3D 9
  // convention this puts texel centres on pixel centres; the untextured fade overlay has no such
  // shift.
  EXPECT_FLOAT_EQ(quad[0].x, -0.5f);
  EXPECT_FLOAT_EQ(quad[2].x, 639.5f);
  EXPECT_FLOAT_EQ(quad[2].y, 479.5f);
  EXPECT_EQ(Calls(DeviceOp::Present).size(), 1u);
  EXPECT_EQ(device.DrawsOutsideScene(), 0);

  App().media->windowOpen = false;  // closed: the scene alone
  device.ClearCalls();
  PresentFrame(App());
  // The picture data is still there, so closing the window is what removes it. The texture of 0
  // tells the overlay from the picture, whose draw had a texture bound.
  EXPECT_EQ(Calls(DeviceOp::DrawPrimitiveUP).back()->state.texture, 0u);  // the fade overlay
}

TEST_F(RenderFrameTest, FailedBeginSceneEndsTheFrameAfterTheLight) {
  App().scene.fadeValue = 0.0f;
  PrintText(App().text, App().frame.stepsRemaining, 10, 10, "dropped");
  device.failBeginScene = true;
  PresentFrame(App());
  std::vector<std::string> log = device.Log();
  ASSERT_GE(log.size(), 2u);
  // The device records the call even when it fails. Only Present may follow it, because EndScene
  // must not be called for a scene that never began.
  EXPECT_EQ(log[log.size() - 2], "BeginScene()");
  EXPECT_EQ(log.back(), "Present()");
  EXPECT_TRUE(Calls(DeviceOp::EndScene).empty());
  EXPECT_TRUE(Calls(DeviceOp::DrawPrimitiveUP).empty());
  EXPECT_EQ(App().text.count, 0);  // the text of an undrawn frame does not pile up
}

// A back buffer of twice 640 x 480 in both directions, so a virtual coordinate that was left
// unscaled is off by a factor of two.
class ScreenPrimitivesTest : public testing::RenderTest {
 protected:
  ScreenPrimitivesTest() : RenderTest(1280, 960) {}
};

TEST_F(ScreenPrimitivesTest, VirtualCornersAreScaledToTheBackBuffer) {
  // Red is 0x1FF to show the masking: the expected diffuse 0x04FF0203 holds alpha 4, red 0xFF,
  // green 2 and blue 3.
  ScreenPoint a{10, 20, 0x1FF, 2, 3, 4, 0.25f, 0.5f};
  ScreenPoint b{30, 20, 255, 255, 255, 255, 1.0f, 0.0f};
  ScreenPoint c{30, 40, 0, 0, 0, 0, 1.0f, 1.0f};
  ScreenPoint d{10, 40, 0, 0, 0, 0, 0.0f, 1.0f};
  device.ClearCalls();
  DrawScreenQuad(App(), a, b, c, d);
  DrawScreenTriangle(App(), a, b, c);
  // Each primitive sets its own vertex format and afterwards puts DestBlend back to 6, the
  // per-frame default, so a blend mode cannot leak into the next draw.
  EXPECT_THAT(device.Log(),
              ElementsAreArray(std::vector<std::string>{
                  "SetFVF(0x144)", "DrawPrimitiveUP(TriangleFan, 2, 28)", "SetRenderState(DestBlend, 6)",
                  "SetFVF(0x144)", "DrawPrimitiveUP(TriangleList, 1, 28)", "SetRenderState(DestBlend, 6)"}));
  auto quad = Calls(DeviceOp::DrawPrimitiveUP)[0]->VerticesAs<ScreenVertex>();
  ASSERT_EQ(quad.size(), 4u);
  EXPECT_FLOAT_EQ(quad[0].x, 20.0f);
  EXPECT_FLOAT_EQ(quad[0].y, 40.0f);
  EXPECT_FLOAT_EQ(quad[2].x, 60.0f);
  EXPECT_FLOAT_EQ(quad[2].y, 80.0f);
  EXPECT_EQ(quad[0].diffuse, 0x04FF0203u);  // A R G B, each masked to 8 bits
  EXPECT_FLOAT_EQ(quad[0].z, 0.0f);
  EXPECT_FLOAT_EQ(quad[0].rhw, 1.0f);
  EXPECT_FLOAT_EQ(quad[0].u, 0.25f);
  EXPECT_FLOAT_EQ(quad[0].v, 0.5f);
  EXPECT_EQ(Calls(DeviceOp::DrawPrimitiveUP)[1]->VerticesAs<ScreenVertex>().size(), 3u);
}

// The overlay's corners are scaled like every 2D corner and land on the back buffer's corners at
// every size, below 640 x 480 too.
TEST_F(ScreenPrimitivesTest, FadeOverlayCoversTheBackBufferAtEverySize) {
  // The list has sizes above and below 640 x 480, odd ones, and 1024 x 300, where the width grows
  // while the height shrinks. That last one fails if both axes share one scale.
  const int sizes[][2] = {{1280, 960}, {320, 240}, {640, 480}, {800, 600}, {333, 201}, {1024, 300}};
  App().scene.fadeValue = 0.0f;
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    FitToClientArea(App(), width, height);
    ASSERT_EQ(App().backBufferWidth, width);
    device.ClearCalls();
    RenderFrame(App());
    auto draws = Calls(DeviceOp::DrawPrimitiveUP);
    ASSERT_FALSE(draws.empty());
    auto vertices = draws.back()->VerticesAs<ScreenVertex>();
    ASSERT_EQ(vertices.size(), 4u);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      // The virtual corner 640 becomes 640 * 333 / 640 = 333 on the 333-wide buffer; the tolerance
      // allows for float rounding in that scaling.
      EXPECT_NEAR(vertices[i].x, corners[i][0] * static_cast<float>(width), 0.01f) << i;
      EXPECT_NEAR(vertices[i].y, corners[i][1] * static_cast<float>(height), 0.01f) << i;
      EXPECT_EQ(vertices[i].diffuse, 0xFF000000u);
    }
  }
}

}  // namespace
}  // namespace kq
