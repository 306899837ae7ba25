// Part matrices of the 2D-animation slots, chained through the parents.
#include "anim2d/kqa_part_matrices.h"

#include <cstdint>

#include "base/matrix_math.h"

namespace kq {
namespace {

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

}  // namespace

void BuildKqaPartMatrices(KqaSlot& slot) {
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

}  // namespace kq
