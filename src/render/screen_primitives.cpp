// The 2D primitives.
#include "render/screen_primitives.h"

#include "display/graphics_device.h"

namespace kq {

// Turns corners on the virtual screen into pre-transformed vertices and draws them straight from
// local arrays. Both draw calls build their vertices through MakeScreenVertex, which scales the
// position and packs the colour here. Texture and blending are whatever the caller set beforehand.
uint32_t PackScreenColour(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

ScreenVertex MakeScreenVertex(const ScreenScale& scale, const ScreenPoint& point) {
  ScreenVertex vertex;
  // At a scale of 2, virtual x 320 lands on back-buffer pixel 640.
  vertex.x = static_cast<float>(point.x) * scale.x;
  vertex.y = static_cast<float>(point.y) * scale.y;
  vertex.z = 0.0f;
  vertex.rhw = 1.0f;
  vertex.diffuse = PackScreenColour(point.r, point.g, point.b, point.a);
  vertex.u = point.u;
  vertex.v = point.v;
  return vertex;
}

void DrawScreenQuad(GraphicsDevice& device, const ScreenScale& scale, const ScreenPoint& v0,
                    const ScreenPoint& v1, const ScreenPoint& v2, const ScreenPoint& v3) {
  const ScreenVertex vertices[4] = {MakeScreenVertex(scale, v0), MakeScreenVertex(scale, v1),
                                    MakeScreenVertex(scale, v2), MakeScreenVertex(scale, v3)};
  device.SetFVF(FVF_SCREEN_VERTEX);
  // The fan makes triangles 0, 1, 2 and 0, 2, 3, so the corners must follow the quad's outline.
  device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, vertices, sizeof(ScreenVertex));
  // A different destination blend therefore lasts for one primitive and must be set again before
  // each call.
  device.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
}

void DrawScreenTriangle(GraphicsDevice& device, const ScreenScale& scale, const ScreenPoint& v0,
                        const ScreenPoint& v1, const ScreenPoint& v2) {
  const ScreenVertex vertices[3] = {MakeScreenVertex(scale, v0), MakeScreenVertex(scale, v1),
                                    MakeScreenVertex(scale, v2)};
  device.SetFVF(FVF_SCREEN_VERTEX);
  device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, sizeof(ScreenVertex));
  device.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
}

}  // namespace kq
