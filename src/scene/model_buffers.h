// The per-mode structures of a model slot's deformation paths (draw modes 1 to 3) and the vertex
// layouts their buffers hold, exactly as the graphics device receives them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math_types.h"

namespace kq {

inline constexpr int MAX_BUFFER_GROUPS = 128;
inline constexpr int MAX_BONE_PAIR_BATCHES = 32;
// Indices are 16-bit: a shared mesh or batch holds at most this many vertices.
inline constexpr int MAX_INDEXED_VERTICES = 65536;

// Position, normal, diffuse (A R G B from high byte to low), u, v: 36 bytes.
struct DeviceVertex {
  Vec3 position;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(DeviceVertex) == 36);

// Position, weight of the first bone, normal, diffuse, u, v: 40 bytes (device-blended batches).
struct BatchVertex {
  Vec3 position;
  float weight = 0.0f;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(BatchVertex) == 40);

// Diffuse colour before packing: model colour x (1/255) x source colour, per channel R, G, B, A.
struct MeshColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

struct MeshSkin {
  uint16_t bone1 = 0;
  uint16_t bone2 = 0;
  float weight = 0.0f;
};

// A face of a shared mesh or batch: its corners as indices into the mesh's own vertices.
struct MeshFace {
  uint8_t cornerCount = 0;
  int32_t vertices[4] = {};
};

// drawMode 2: the model's corners merged into vertices that agree exactly in position and uv.
struct SharedVertexMesh {
  int32_t vertexCount = 0;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<MeshColor> colors;
  std::vector<float> uvs;  // u, v pairs
  std::vector<MeshSkin> skins;
  std::vector<MeshFace> groupFaces[MAX_BUFFER_GROUPS];
  std::vector<Vec3> deformedPositions;
};

// drawMode 3: faces of one group whose corners all share one bone pair; the device blends them with
// the two bones' matrices. Drawn as an indexed triangle list of `vertexCount` blend vertices and the
// fan triangles of `faces` (the buffers themselves are the renderer's).
struct BonePairBatch {
  int32_t bone1 = 0;
  int32_t bone2 = 0;
  int32_t vertexCount = 0;
  std::vector<Vec3> positions;
  std::vector<float> weights;
  std::vector<Vec3> normals;
  std::vector<MeshColor> colors;
  std::vector<float> uvs;  // u, v pairs
  std::vector<MeshFace> faces;
};

struct BonePairBatches {
  std::vector<uint8_t> cpuVertexFlags;  // per vertex: deformed on the CPU
  std::vector<uint8_t> mixedFaceFlags;  // per face: drawn from the CPU arrays
  std::vector<uint8_t> cpuFaceFlags;    // per face: normal recomputed on the CPU
  // The vertices and faces whose flags are set, in ascending order: what each frame walks.
  std::vector<int32_t> cpuVertices;
  std::vector<int32_t> cpuFaces;
  int32_t batchCounts[MAX_BUFFER_GROUPS] = {};
  std::vector<BonePairBatch> batches[MAX_BUFFER_GROUPS];
};

// Everything the deformation keeps per slot besides the record: the per-mode structures the
// buffers are written from, and scratch. The buffers themselves are the renderer's.
struct ModelBuffers {
  // drawMode 1: the faces written into each group's vertices, in face order.
  std::vector<int32_t> groupFaces[MAX_BUFFER_GROUPS];
  std::unique_ptr<SharedVertexMesh> sharedMesh;
  std::unique_ptr<BonePairBatches> bonePairBatches;
  std::vector<int32_t> normalCounters;  // scratch of the normal recompute, one per vertex
};

}  // namespace kq
