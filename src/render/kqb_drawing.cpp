// The KQB pass: every active KQB slot drawn group by group as solid screen triangles from its bent
// points, offset by the model's screen position.
#include "render/kqb_drawing.h"

#include "base/float_to_int.h"
#include "display/graphics_device.h"
#include "formats/kqb_model.h"
#include "render/kqb_textures.h"
#include "render/screen_primitives.h"

namespace kq {
namespace {

constexpr float INV_255 = 0.003921569f;

// The screen corner of one face corner; false when its point does not exist.
bool MakeCorner(const KqbModel& m, const KqbGroup& group, const KqbCorner& corner, ScreenPoint& out) {
  if (corner.point >= m.deformedPoints.size()) return false;
  const KqbPoint& p = m.deformedPoints[corner.point];
  out.x = TruncToInt32(p.x + m.kqbPosition.x);
  out.y = TruncToInt32(p.y + m.kqbPosition.y);
  // A colour index outside the table gives white; a uv index outside it gives (0, 0).
  float c[4] = {255.0f, 255.0f, 255.0f, 255.0f};
  if (m.useVertexColors != 1) {
    for (int i = 0; i < 4; ++i) c[i] = group.color[i];
  } else if (corner.color < m.kqbColors.size()) {
    const KqbColor& vc = m.kqbColors[corner.color];
    c[0] = vc.r;
    c[1] = vc.g;
    c[2] = vc.b;
    c[3] = vc.a;
  }
  out.r = TruncToChannel(m.modelColor[0] * INV_255 * c[0]);
  out.g = TruncToChannel(m.modelColor[1] * INV_255 * c[1]);
  out.b = TruncToChannel(m.modelColor[2] * INV_255 * c[2]);
  out.a = TruncToChannel(m.modelColor[3] * INV_255 * c[3]);
  if (corner.uv < m.kqbUvs.size()) {
    out.u = m.kqbUvs[corner.uv].x;
    out.v = m.kqbUvs[corner.uv].y;
  } else {
    out.u = 0.0f;
    out.v = 0.0f;
  }
  return true;
}

void DrawGroup(GraphicsDevice& device, const KqbTextureTable& textures, const ScreenScale& scale,
               const KqbSlot& s, int slot, int g) {
  const KqbModel& m = *s.model;
  const KqbGroup& group = m.kqbGroups[g];
  device.SetTexture(KqbTexture(textures, slot, group.textureIndex));
  for (const KqbFace& face : m.kqbFaces) {
    if (face.used != 1 || face.group != g || face.cornerCount < 3) continue;
    for (int tri = 0; tri + 2 < face.cornerCount; ++tri) {
      ScreenPoint v[3];
      if (!MakeCorner(m, group, face.corners[0], v[0]) ||
          !MakeCorner(m, group, face.corners[tri + 1], v[1]) ||
          !MakeCorner(m, group, face.corners[tri + 2], v[2]))
        continue;  // a corner without a point draws nothing
      DrawScreenTriangle(device, scale, v[0], v[1], v[2]);
    }
  }
}

}  // namespace

void DrawKqbModels(GraphicsDevice& device, const KqbSlotTable& kqb, const KqbTextureTable& textures,
                   const ScreenScale& scale) {
  for (int slot = 0; slot < MAX_KQB_SLOTS; ++slot) {
    const KqbSlot& s = kqb.slots[slot];
    if (s.active != 1 || !s.model) continue;
    device.SetRenderState(RenderState::FillMode, FILL_SOLID);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    const int groups = s.model->kqbGroupCount < MAX_KQB_GROUPS ? s.model->kqbGroupCount : MAX_KQB_GROUPS;
    for (int g = 0; g < groups; ++g) {
      if (s.model->kqbGroups[g].displayMode != 0) DrawGroup(device, textures, scale, s, slot, g);
    }
  }
}

}  // namespace kq
