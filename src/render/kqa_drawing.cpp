// The 2D-animation pass: part matrices chained through the parents, then one textured screen quad
// per visible part, placed by its image's anchor.
#include "render/kqa_drawing.h"

#include "anim2d/kqa_slot_table.h"
#include "app/app_state.h"
#include "base/matrix_math.h"
#include "display/graphics_device.h"
#include "render/screen_primitives.h"

namespace kq {
namespace {

int32_t ClampChannel(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// The parent a part chains to: 0 (none) for a parent outside the parts in use.
int ParentOf(const KqaAnimation& animation, int part, int partCount) {
  const int parent = animation.partParents[part];
  return parent >= 1 && parent < partCount ? parent : 0;
}

// The chained matrix of `part`, its ancestors' chains made first. A parent that is still being
// chained (a loop of parents) counts as no parent.
void ChainPart(KqaSlot& slot, const KqaAnimation& animation, int part, int partCount, uint8_t* state) {
  if (state[part] == 2) return;
  state[part] = 1;
  const int parent = ParentOf(animation, part, partCount);
  if (parent == 0 || state[parent] == 1) {
    slot.chainedMatrices[part] = slot.localMatrices[part];
  } else {
    ChainPart(slot, animation, parent, partCount, state);
    slot.chainedMatrices[part] = MatrixMultiply(slot.localMatrices[part], slot.chainedMatrices[parent]);
  }
  state[part] = 2;
}

void BuildPartMatrices(KqaSlot& slot) {
  const KqaAnimation* animation = slot.animation.get();
  if (animation == nullptr) return;
  const int partCount = animation->partCount < MAX_KQA_PARTS ? animation->partCount : MAX_KQA_PARTS;
  for (int p = 0; p < partCount; ++p) {
    const KqaPartValues& v = animation->parts[p].current;
    slot.localMatrices[p] =
        (p == 0 || !slot.imageZeroLoaded)
            ? MatrixIdentity()
            : ComposeObjectMatrix(v.x, v.y, 0.0f, 0.0f, 0.0f, -v.rotation, v.scaleX, v.scaleY, 0.0f);
  }
  uint8_t state[MAX_KQA_PARTS] = {};
  for (int p = 0; p < partCount; ++p) ChainPart(slot, *animation, p, partCount, state);
}

void DrawPart(AppState& app, const KqaSlot& slot, const KqaAnimation& animation, int part) {
  const KqaPartValues& v = animation.parts[part].current;
  const int m = v.image;
  if (v.visible != 1 || m < 0 || m >= animation.imageCount || m >= MAX_KQA_IMAGES) return;
  if (slot.textures[m] == 0) return;
  const float w = static_cast<float>(slot.images[m].width);
  const float h = static_cast<float>(slot.images[m].height);
  const float cx = w / 2.0f - static_cast<float>(animation.anchorX[m]);
  const float cy = h / 2.0f - static_cast<float>(animation.anchorY[m]);
  const Vec3 corners[4] = {
      {cx - w / 2.0f, cy - h / 2.0f, 0.0f},
      {cx + w / 2.0f, cy - h / 2.0f, 0.0f},
      {cx + w / 2.0f, cy + h / 2.0f, 0.0f},
      {cx - w / 2.0f, cy + h / 2.0f, 0.0f},
  };
  const float uvs[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
  ScreenPoint points[4];
  for (int c = 0; c < 4; ++c) {
    const Vec3 p = TransformPoint(corners[c], slot.chainedMatrices[part]);
    points[c].x = static_cast<int32_t>(p.x + animation.kqaPositionX);
    points[c].y = static_cast<int32_t>(p.y + animation.kqaPositionY);
    points[c].r = ClampChannel(v.r);
    points[c].g = ClampChannel(v.g);
    points[c].b = ClampChannel(v.b);
    points[c].a = ClampChannel(v.a);
    points[c].u = uvs[c][0];
    points[c].v = uvs[c][1];
  }
  app.device->SetTexture(slot.textures[m]);
  DrawScreenQuad(app, points[0], points[1], points[2], points[3]);
}

}  // namespace

void DrawKqaAnimations(AppState& app) {
  for (KqaSlot& slot : app.kqa->slots) {
    if (slot.active == 1) BuildPartMatrices(slot);
  }
  if (app.device == nullptr) return;
  for (KqaSlot& slot : app.kqa->slots) {
    const KqaAnimation* animation = slot.animation.get();
    if (slot.active != 1 || animation == nullptr || animation->playing != 1) continue;
    const int partCount = animation->partCount < MAX_KQA_PARTS ? animation->partCount : MAX_KQA_PARTS;
    for (int p = 1; p < partCount; ++p) DrawPart(app, slot, *animation, p);
  }
}

}  // namespace kq
