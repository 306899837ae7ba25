// Bone deformation of a model slot: two-bone skinning of the vertices and normals recomputed from
// the deformed faces, into the record's arrays and the per-mode structures, once per drawn frame.
#pragma once

#include <cstdint>

#include "base/math_types.h"
#include "formats/model_record.h"

namespace kq {

struct SlotResources;

// The bone matrices of one slot as skinning reads them.
struct SkinningBones {
  int32_t boneCount = 0;
  Vec3 pivots[MAX_BONES];          // rest position of each bone in model space
  const Matrix4* poses = nullptr;  // MAX_BONES pose matrices
};

SkinningBones SkinningBonesOf(const ModelRecord& record, const SlotResources& resources);

// A point moved by its two bones: w x (bone1 result) + (1 - w) x (bone2 result) for 0 < w < 1,
// otherwise bone1 alone when w is exactly 1 and bone2 alone for any other weight. Bone indices at
// or beyond the bone count become 0 and are written back.
Vec3 SkinVertex(const Vec3& p, uint16_t& bone1, uint16_t& bone2, float weight, const SkinningBones& bones);

// Face normals of the deformed faces and the per-vertex averages (not renormalised). With a face
// filter, only faces whose byte is set contribute; every vertex normal is reset first.
void RecomputeVertexNormals(ModelRecord& record, SlotResources& resources, const uint8_t* faceFilter);

// Skins the slot's model by its drawMode: modes 0 and 1 into the record's deformed positions and
// vertex normals, mode 2 into the shared mesh's deformed positions, mode 3 the CPU set only. The
// renderer then writes what changed into the slot's buffers.
void DeformModel(ModelRecord& record, SlotResources& resources);

}  // namespace kq
