// The 2D primitives.
#include "render/screen_primitives.h"

#include "app/app_state.h"
#include "display/graphics_device.h"

namespace kq {

uint32_t PackScreenColour(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

ScreenVertex MakeScreenVertex(const AppState& app, const ScreenPoint& point) {
  ScreenVertex vertex;
  vertex.x = static_cast<float>(point.x) * app.text.scale2dX;
  vertex.y = static_cast<float>(point.y) * app.text.scale2dY;
  vertex.z = 0.0f;
  vertex.rhw = 1.0f;
  vertex.diffuse = PackScreenColour(point.r, point.g, point.b, point.a);
  vertex.u = point.u;
  vertex.v = point.v;
  return vertex;
}

void DrawScreenQuad(AppState& app, const ScreenPoint& v0, const ScreenPoint& v1, const ScreenPoint& v2,
                    const ScreenPoint& v3) {
  if (app.device == nullptr) return;
  const ScreenVertex vertices[4] = {MakeScreenVertex(app, v0), MakeScreenVertex(app, v1),
                                    MakeScreenVertex(app, v2), MakeScreenVertex(app, v3)};
  app.device->SetFVF(FVF_SCREEN_VERTEX);
  app.device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, vertices, sizeof(ScreenVertex));
  app.device->SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
}

void DrawScreenTriangle(AppState& app, const ScreenPoint& v0, const ScreenPoint& v1, const ScreenPoint& v2) {
  if (app.device == nullptr) return;
  const ScreenVertex vertices[3] = {MakeScreenVertex(app, v0), MakeScreenVertex(app, v1),
                                    MakeScreenVertex(app, v2)};
  app.device->SetFVF(FVF_SCREEN_VERTEX);
  app.device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, sizeof(ScreenVertex));
  app.device->SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
}

}  // namespace kq
