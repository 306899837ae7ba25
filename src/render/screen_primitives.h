// The 2D primitives: quads and triangles given on the virtual 640 x 480 screen, scaled to the back
// buffer and drawn as pre-transformed screen vertices.
#pragma once

#include <cstdint>

#include "display/device_types.h"
#include "scene/screen_text_table.h"

namespace kq {

class GraphicsDevice;

// The virtual screen the corners are given on; the 2D scale maps it onto the back buffer.
constexpr int32_t VIRTUAL_SCREEN_WIDTH = 640;
constexpr int32_t VIRTUAL_SCREEN_HEIGHT = 480;

// One corner: virtual pixels, colour components 0..255 (masked to 8 bits when packed), texture
// coordinates.
struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  int32_t a = 0;
  float u = 0.0f;
  float v = 0.0f;
};

// The 2D scale: back-buffer pixels per virtual pixel across and down (the screen-text table keeps it
// as scale2dX and scale2dY).
struct ScreenScale {
  float x = 1.0f;
  float y = 1.0f;
};

inline ScreenScale ScreenScaleOf(const ScreenTextTable& table) { return {table.scale2dX, table.scale2dY}; }

// The colour packed A, R, G, B from high byte to low, each component masked to 8 bits.
uint32_t PackScreenColour(int32_t r, int32_t g, int32_t b, int32_t a);

// The screen vertex of a corner: x and y multiplied by the 2D scale, z 0, rhw 1.
ScreenVertex MakeScreenVertex(const ScreenScale& scale, const ScreenPoint& point);

// Draws the quad of the four corners in order as a triangle fan, then sets the destination blend to
// inverse source alpha.
void DrawScreenQuad(GraphicsDevice& device, const ScreenScale& scale, const ScreenPoint& v0,
                    const ScreenPoint& v1, const ScreenPoint& v2, const ScreenPoint& v3);

// Draws one triangle of three corners, then sets the destination blend to inverse source alpha.
void DrawScreenTriangle(GraphicsDevice& device, const ScreenScale& scale, const ScreenPoint& v0,
                        const ScreenPoint& v1, const ScreenPoint& v2);

}  // namespace kq
