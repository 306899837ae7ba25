// The frame render pass: clear, scene light and material, the per-frame states, the 3D passes, the
// 2D passes, the screen text and the fade overlay, into the back buffer.
#pragma once

#include "display/device_types.h"

namespace kq {

struct AppState;
class GraphicsDevice;

// The light index the scene light takes.
constexpr int SCENE_LIGHT_INDEX = 1;

// The scene's point light from the light colour, ambient colour and position.
Light MakeSceneLight(const AppState& app);

// The material every lit model uses: white diffuse and ambient, power 20.
Material MakeFrameMaterial();

// The per-frame default states: linear filtering, texture x diffuse colour and alpha, dithering,
// depth test, normalised normals, blending with source alpha, the alpha test (alpha >= 1), solid
// Gouraud fill and wrapped addressing.
void SetFrameRenderDefaults(GraphicsDevice& device);

// The alpha of the fade overlay for a fade value (1: none, 0: black).
int FadeOverlayAlpha(float fadeValue);

// Draws one frame; nothing while a video plays, without a device, or when the scene cannot begin.
// Returns 0 in every case.
int RenderFrame(AppState& app);

}  // namespace kq
