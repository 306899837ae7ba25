// The frame render pass: clear, scene light and material, the per-frame states, the 3D passes, the
// 2D passes, the screen text and the fade overlay, into the back buffer.
#pragma once

#include <vector>

#include "display/device_types.h"
#include "render/model_drawing.h"
#include "render/screen_text.h"

namespace kq {

class GraphicsDevice;
struct SceneLighting;
struct KqbSlotTable;
struct KqbTextureTable;
struct KqaSlotTable;
struct ImageTable;
struct ImageTextureTable;
struct Movie;

// The light index the scene light takes.
constexpr int SCENE_LIGHT_INDEX = 1;

// Everything one frame draws from. The tables are read, except what drawing itself keeps: the
// staging buffer, the text table (emptied) and its font, and the texts drawn.
struct FrameInputs {
  GraphicsDevice& device;
  const SceneLighting& scene;
  ModelPassInputs modelPass;
  const KqbSlotTable& kqb;
  const KqbTextureTable& kqbTextures;
  const KqaSlotTable& kqa;
  const ImageTable& images;
  const ImageTextureTable& imageTextures;
  const Movie& movie;
  bool movieImages;  // a movie plays: its image objects are drawn
  TextTarget text;
  std::vector<ScreenTextEntry>& lastFrameText;
};

// The scene's point light from the light colour, ambient colour and position.
Light MakeSceneLight(const SceneLighting& scene);

// The material every lit model uses: white diffuse and ambient, power 20.
Material MakeFrameMaterial();

// The per-frame default states: linear filtering, texture x diffuse colour and alpha, dithering,
// depth test, normalised normals, blending with source alpha, the alpha test (alpha >= 1), solid
// Gouraud fill and wrapped addressing.
void SetFrameRenderDefaults(GraphicsDevice& device);

// The alpha of the fade overlay for a fade value (1: none, 0: black).
int FadeOverlayAlpha(float fadeValue);

// Draws one frame; nothing when the scene cannot begin. Returns 0 in every case.
int RenderFrame(const FrameInputs& frame);

}  // namespace kq
