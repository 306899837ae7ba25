// The 2D-animation pass: one textured screen quad per visible part, placed by its image's anchor
// and the part matrix the step chained through the parents.
#include "render/kqa_drawing.h"

#include "anim2d/kqa_slot_table.h"
#include "base/float_to_int.h"
#include "base/matrix_math.h"
#include "display/graphics_device.h"
#include "render/screen_primitives.h"

namespace kq {
namespace {

// Draws each active, playing slot's parts in index order, later parts over earlier ones. DrawPart
// builds a quad around the image's anchor, runs it through the part's chained matrix, adds the
// animation's position and clamps the colour to 0..255 here. The matrices must already be up to
// date, since nothing is recomputed.
int32_t ClampChannel(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

void DrawPart(GraphicsDevice& device, const ScreenScale& scale, const KqaSlot& slot,
              const KqaAnimation& animation, int part) {
  const KqaPartValues& v = animation.parts[part].current;
  const int m = v.image;
  // The image number is checked against both the animation's count and the array size before it
  // indexes anything.
  if (v.visible != 1 || m < 0 || m >= animation.imageCount || m >= MAX_KQA_IMAGES) return;
  if (slot.textures[m] == 0) return;
  const float w = static_cast<float>(slot.images[m].width);
  const float h = static_cast<float>(slot.images[m].height);
  // This centre puts the anchor at the origin, the point the matrix turns and scales about: width
  // 64 and anchor 16 give cx = 16 and corners from -16 to 48.
  const float cx = w / 2.0f - static_cast<float>(animation.anchorX[m]);
  const float cy = h / 2.0f - static_cast<float>(animation.anchorY[m]);
  const Vec3 corners[4] = {
      {cx - w / 2.0f, cy - h / 2.0f, 0.0f},
      {cx + w / 2.0f, cy - h / 2.0f, 0.0f},
      {cx + w / 2.0f, cy + h / 2.0f, 0.0f},
      {cx - w / 2.0f, cy + h / 2.0f, 0.0f},
  };
  // The coordinates stop 1% short of each edge, 0.64 of a pixel on a 64-pixel image.
  const float uvs[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
  ScreenPoint points[4];
  for (int c = 0; c < 4; ++c) {
    const Vec3 p = TransformPoint(corners[c], slot.chainedMatrices[part]);
    points[c].x = TruncToInt32(p.x + animation.kqaPositionX);
    points[c].y = TruncToInt32(p.y + animation.kqaPositionY);
    points[c].r = ClampChannel(v.r);
    points[c].g = ClampChannel(v.g);
    points[c].b = ClampChannel(v.b);
    points[c].a = ClampChannel(v.a);
    points[c].u = uvs[c][0];
    points[c].v = uvs[c][1];
  }
  device.SetTexture(slot.textures[m]);
  DrawScreenQuad(device, scale, points[0], points[1], points[2], points[3]);
}

}  // namespace

void DrawKqaAnimations(GraphicsDevice& device, const KqaSlotTable& kqa, const ScreenScale& scale) {
  for (const KqaSlot& slot : kqa.slots) {
    const KqaAnimation* animation = slot.animation.get();
    if (slot.active != 1 || animation == nullptr || animation->playing != 1) continue;
    const int partCount = animation->partCount < MAX_KQA_PARTS ? animation->partCount : MAX_KQA_PARTS;
    // Starts at 1, so part 0 is not drawn.
    for (int p = 1; p < partCount; ++p) DrawPart(device, scale, slot, *animation, p);
  }
}

}  // namespace kq
