// The frame render pass.
#include "render/render_frame.h"

#include "app/app_state.h"
#include "display/graphics_device.h"
#include "formats/image_slots.h"
#include "render/kqa_drawing.h"
#include "render/image_textures.h"
#include "render/kqb_drawing.h"
#include "render/model_drawing.h"
#include "render/movie_images.h"
#include "render/screen_primitives.h"
#include "render/shadows_outlines.h"
#include "render/text_pass.h"

namespace kq {
namespace {

// Builds a frame on one device by setting shared state first and then running the drawing passes
// in a fixed order. RenderFrame clears the target, sets light and material, resets the default
// states, and draws shadows, models and outlines before the flat images, text and fade. Each pass
// inherits the device states left by the steps before it, so moving a call also means checking the
// state changes around it.
constexpr float SCREEN_UV_LOW = 0.01f;
constexpr float SCREEN_UV_HIGH = 0.99f;

// Each channel is masked to 8 bits so that it cannot spill into its neighbour: 300 wraps to 44
// rather than saturating.
uint32_t ClearColour(const SceneLighting& scene) {
  return 0xFF000000u | ((static_cast<uint32_t>(scene.background[0]) & 0xFF) << 16) |
         ((static_cast<uint32_t>(scene.background[1]) & 0xFF) << 8) |
         (static_cast<uint32_t>(scene.background[2]) & 0xFF);
}

void DrawFadeOverlay(AppState& app) {
  int alpha = FadeOverlayAlpha(app.scene.fadeValue);
  if (alpha <= 0) return;
  // The cap matters because packing a corner's colour keeps only the low 8 bits: a fade value of
  // -0.5 gives 382, which would wrap to 126 and leave the screen half visible.
  if (alpha > 255) alpha = 255;
  BindImageTexture(app.device, *app.images, *app.imageTextures, -1);
  // The corners are the virtual screen's: scaled, they are the back buffer's at every size.
  const int w = VIRTUAL_SCREEN_WIDTH;
  const int h = VIRTUAL_SCREEN_HEIGHT;
  DrawScreenQuad(app, {0, 0, 0, 0, 0, alpha, SCREEN_UV_LOW, SCREEN_UV_LOW},
                 {w, 0, 0, 0, 0, alpha, SCREEN_UV_HIGH, SCREEN_UV_LOW},
                 {w, h, 0, 0, 0, alpha, SCREEN_UV_HIGH, SCREEN_UV_HIGH},
                 {0, h, 0, 0, 0, alpha, SCREEN_UV_LOW, SCREEN_UV_HIGH});
}

}  // namespace

Light MakeSceneLight(const AppState& app) {
  const SceneLighting& scene = app.scene;
  Light light;
  light.type = LightType::Point;
  light.diffuse = {scene.lightColour[0], scene.lightColour[1], scene.lightColour[2], 0.0f};
  light.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  light.ambient = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 0.0f};
  light.position = scene.lightPosition;
  light.direction = {1.0f, -1.0f, 1.0f};
  light.range = 65000.0f;
  light.falloff = 0.0f;
  // With constant attenuation 1 and the other two terms 0, the light is equally strong at every
  // distance within its range; direction, falloff, theta and phi have no effect on a point light.
  light.attenuation0 = 1.0f;
  light.attenuation1 = 0.0f;
  light.attenuation2 = 0.0f;
  light.theta = 0.0f;
  light.phi = 0.0f;
  return light;
}

Material MakeFrameMaterial() {
  Material material;
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.specular = {0.0f, 0.0f, 0.0f, 0.0f};
  material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.power = 20.0f;
  return material;
}

// Needed every frame because RenderFrame later switches the min and mag filters to none for the 2D
// passes.
void SetFrameRenderDefaults(GraphicsDevice& device) {
  device.SetSamplerState(SamplerState::MinFilter, FILTER_LINEAR);
  device.SetSamplerState(SamplerState::MagFilter, FILTER_LINEAR);
  device.SetSamplerState(SamplerState::MipFilter, FILTER_LINEAR);
  device.SetTextureStageState(TextureStageState::ColorArg1, TEXARG_TEXTURE);
  device.SetTextureStageState(TextureStageState::ColorArg2, TEXARG_DIFFUSE);
  device.SetTextureStageState(TextureStageState::ColorOp, TEXOP_MODULATE);
  device.SetRenderState(RenderState::DitherEnable, 1);
  device.SetRenderState(RenderState::ZEnable, 1);
  device.SetRenderState(RenderState::NormalizeNormals, 1);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::AlphaTestEnable, 1);
  // Together with the greater-or-equal test, this drops pixels of alpha 0, which then write no
  // depth either and hide nothing behind them.
  device.SetRenderState(RenderState::AlphaRef, 1);
  device.SetRenderState(RenderState::AlphaFunc, CMP_GREATER_EQUAL);
  device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
  device.SetRenderState(RenderState::SrcBlend, BLEND_SRC_ALPHA);
  device.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
  device.SetTextureStageState(TextureStageState::AlphaArg1, TEXARG_TEXTURE);
  device.SetTextureStageState(TextureStageState::AlphaOp, TEXOP_MODULATE);
  device.SetRenderState(RenderState::FillMode, FILL_SOLID);
  device.SetSamplerState(SamplerState::AddressU, ADDRESS_WRAP);
  device.SetSamplerState(SamplerState::AddressV, ADDRESS_WRAP);
}

// The product is truncated before the subtraction, so 0.5 gives 127 and an alpha of 128. The
// result is not limited: 2.0 gives -255, and the caller handles both ends.
int FadeOverlayAlpha(float fadeValue) { return 255 - static_cast<int>(fadeValue * 255.0f); }

int RenderFrame(AppState& app) {
  if (app.videoPlaying || app.device == nullptr) return 0;
  GraphicsDevice& device = *app.device;
  device.Clear(CLEAR_TARGET | CLEAR_DEPTH, ClearColour(app.scene), 1.0f);
  device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetMaterial(MakeFrameMaterial());
  device.SetLight(SCENE_LIGHT_INDEX, MakeSceneLight(app));
  device.LightEnable(SCENE_LIGHT_INDEX, true);
  // The clear has already happened, so a scene that cannot begin leaves a cleared target; EndScene
  // is skipped because no scene was opened.
  if (!device.BeginScene()) return 0;
  SetFrameRenderDefaults(device);

  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  DrawGroundShadows(app);
  DrawModelSlots(app);
  DrawOutlines(app);

  // The shadow and outline passes leave the world transform at the last slot they drew.
  device.SetTransform(TransformKind::World, Matrix4{});
  device.SetTexture(0);
  // Everything 2D from here on is sampled unfiltered; the mip filter stays linear.
  device.SetSamplerState(SamplerState::MinFilter, FILTER_NONE);
  device.SetSamplerState(SamplerState::MagFilter, FILTER_NONE);
  DrawKqbModels(app);
  DrawKqaAnimations(app);
  if (app.movieState == 1) DrawMovieImages(app);
  // The movie images leave their last texture bound, so it is unbound before the text.
  device.SetTexture(0);

  DrawTextTable(app);
  // Drawn last so that the fade darkens the text as well.
  DrawFadeOverlay(app);
  device.EndScene();
  return 0;
}

}  // namespace kq
