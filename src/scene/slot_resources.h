// The per-slot block beside the model record: bone and world matrices, device buffer and texture
// handles, and the deformation's CPU-side buffers.
#pragma once

#include <cstdint>

#include "animation/model_buffers.h"
#include "base/math_types.h"
#include "display/device_types.h"
#include "scene/model_record.h"

namespace kq {

struct AppState;

struct SlotResources {
  Matrix4 poseMatrices[MAX_BONES];  // evaluated pose per bone
  Matrix4 restMatrices[MAX_BONES];  // accumulated rest translation per bone
  Matrix4 worldMatrix;
  DeviceHandle vertexBuffers[MAX_GROUPS] = {};
  DeviceHandle indexBuffers[MAX_GROUPS] = {};
  int32_t bufferCounts[MAX_GROUPS] = {};
  DeviceHandle textures[MAX_TEXTURES] = {};  // one per TextureEntry
  ModelBuffers buffers;
};

// Releases every device handle the block holds (vertex buffers, index buffers, textures) and
// empties it; the block itself stays.
void ReleaseSlotResources(AppState& app, SlotResources& resources);

}  // namespace kq
