// The per-slot block beside the model record: bone and world matrices, texture handles, and the
// deformation's per-mode structures.
#pragma once

#include <cstdint>

#include "base/math_types.h"
#include "display/device_types.h"
#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {

struct AppState;

// The deformation's per-mode structures live in `buffers`; the vertex and index buffers made from
// them are the renderer's, in its table by slot.
struct SlotResources {
  Matrix4 poseMatrices[MAX_BONES];  // evaluated pose per bone
  Matrix4 restMatrices[MAX_BONES];  // accumulated rest translation per bone
  Matrix4 worldMatrix;
  DeviceHandle textures[MAX_TEXTURES] = {};  // one per TextureEntry
  ModelBuffers buffers;
};

// Releases every device object of slot `slot` (its vertex and index buffers, the bone-pair
// batches' buffers, the textures of its block `resources`) and empties the block; the block itself
// stays.
void ReleaseSlotResources(AppState& app, int slot, SlotResources& resources);

}  // namespace kq
