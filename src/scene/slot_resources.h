// The per-slot block beside the model record: bone and world matrices, device buffer and texture
// handles, and the deformation's per-mode structures.
#pragma once

#include <cstdint>

#include "base/device_handle.h"
#include "base/math_types.h"
#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {

// Buffer handles by the record's drawMode (0 is none; a refused buffer stays 0 with count 0):
//   0: no buffers; the model is drawn from the record's arrays.
//   1: vertexBuffers[g] is group g's triangle list, bufferCounts[g] vertices of FVF_BUFFER_VERTEX
//      (36 bytes), three per fan triangle of the group's faces in face order. Each deformed frame
//      rewrites their positions and normals.
//   2: vertexBuffers[0] holds the shared mesh's vertices (FVF_BUFFER_VERTEX, as many as
//      buffers.sharedMesh->vertexCount); indexBuffers[g] is group g's indexed triangle list of
//      bufferCounts[g] 16-bit indices into it. Each deformed frame rewrites the positions.
//   3: these arrays stay empty; each bone-pair batch in buffers.bonePairBatches holds its own
//      vertex buffer (FVF_BLEND_VERTEX, 40 bytes), index buffer and index count, and the faces
//      flagged in mixedFaceFlags are drawn from the record's deformed arrays.
// Without a device the handles stay 0 and the same bytes go to the CPU arrays of `buffers`.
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

}  // namespace kq
