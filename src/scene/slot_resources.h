// The per-slot block beside the model record: bone and world matrices and the deformation's
// per-mode structures (the slot's device buffers and textures are the renderer's, by slot).
#pragma once

#include <cstdint>

#include "base/math_types.h"
#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {

// The deformation's per-mode structures live in `buffers`; the vertex and index buffers made from
// them are the renderer's, in its table by slot.
struct SlotResources {
  Matrix4 poseMatrices[MAX_BONES];  // evaluated pose per bone
  Matrix4 restMatrices[MAX_BONES];  // accumulated rest translation per bone
  Matrix4 worldMatrix;
  ModelBuffers buffers;
};

}  // namespace kq
