// Two-bone skinning and the normal recompute, and the per-mode deformation of each slot.
#include "animation/bone_deformation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "animation/deform_workers.h"
#include "animation/mesh_corners.h"
#include "animation/model_buffer_build.h"
#include "animation/skinning_blocks.h"
#include "scene/bone_binding.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Normal sums and their counters set to zero (+0.0 is all zero bits) in [begin, end) with one
// block fill each; a fill of twelve-byte points goes one point at a time otherwise.
static_assert(std::is_trivially_copyable_v<Vec3>);
void ClearNormalSums(Vec3* sums, int32_t* counts, size_t begin, size_t end) {
  if (end <= begin) return;
  std::memset(static_cast<void*>(sums + begin), 0, (end - begin) * sizeof(Vec3));
  std::memset(counts + begin, 0, (end - begin) * sizeof(int32_t));
}

// TransformPoint(p - pivot(bone), pose(bone)) with the same operations in the same order, written
// out here so that the per-vertex loops compile without calls.
inline Vec3 BoneResult(const Vec3& p, int bone, const SkinningBones& bones) {
  const Vec3& pivot = bones.pivots[bone];
  const float(&m)[4][4] = bones.poses[bone].m;
  const float x = p.x - pivot.x;
  const float y = p.y - pivot.y;
  const float z = p.z - pivot.z;
  return {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
          x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
          x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
}

// The skinned point for bone indices already inside the table.
inline Vec3 SkinPoint(const Vec3& p, int bone1, int bone2, float weight, const SkinningBones& bones) {
  if (weight > 0.0f && weight < 1.0f) {
    const Vec3 q1 = BoneResult(p, bone1, bones);
    const Vec3 q2 = BoneResult(p, bone2, bones);
    const float rest = 1.0f - weight;
    return {q1.x + rest * (q2.x - q1.x), q1.y + rest * (q2.y - q1.y), q1.z + rest * (q2.z - q1.z)};
  }
  return BoneResult(p, weight == 1.0f ? bone1 : bone2, bones);
}

int BoneLimit(const SkinningBones& bones) { return std::clamp(bones.boneCount, 0, MAX_BONES); }

inline void SkinOne(const Vec3& p, uint16_t& bone1, uint16_t& bone2, float weight, int limit,
                    const SkinningBones& bones, Vec3& out) {
  if (bone1 >= limit) bone1 = 0;
  if (bone2 >= limit) bone2 = 0;
  out = SkinPoint(p, bone1, bone2, weight, bones);
}

#if KQ_SKINNING_BLOCKS
// Four consecutive points bound to one bone pair inside the table are skinned together; a block
// whose pairs differ (or need correcting) is left to the one-at-a-time form.
template <class Skin>
inline bool SkinBlockOfOnePair(const Vec3* points, const Skin* skins, int limit, const SkinningBones& bones,
                               Vec3* out) {
  const uint16_t bone1 = skins[0].bone1;
  const uint16_t bone2 = skins[0].bone2;
  const bool onePair = ((skins[1].bone1 ^ bone1) | (skins[2].bone1 ^ bone1) | (skins[3].bone1 ^ bone1) |
                        (skins[1].bone2 ^ bone2) | (skins[2].bone2 ^ bone2) | (skins[3].bone2 ^ bone2)) == 0;
  if (!onePair || bone1 >= limit || bone2 >= limit) return false;
  const __m128 weights = _mm_setr_ps(skins[0].weight, skins[1].weight, skins[2].weight, skins[3].weight);
  SkinPointBlock(points, weights, bones.pivots[bone1], bones.poses[bone1], bones.pivots[bone2], bones.poses[bone2],
                 out);
  return true;
}
#endif

// Skins `count` points into `out`; out-of-range bone indices are corrected in the skins. With a
// filter only the points whose byte is set.
template <class Skin>
void SkinPoints(const Vec3* points, Skin* skins, size_t count, const SkinningBones& bones,
                const uint8_t* filter, Vec3* out) {
  const int limit = BoneLimit(bones);
  size_t v = 0;
#if KQ_SKINNING_BLOCKS
  if (filter == nullptr) {
    for (; v + 4 <= count; v += 4) {
      if (SkinBlockOfOnePair(points + v, skins + v, limit, bones, out + v)) continue;
      for (size_t i = v; i < v + 4; ++i) SkinOne(points[i], skins[i].bone1, skins[i].bone2, skins[i].weight, limit, bones, out[i]);
    }
  }
#endif
  for (; v < count; ++v) {
    if (filter != nullptr && filter[v] == 0) continue;
    SkinOne(points[v], skins[v].bone1, skins[v].bone2, skins[v].weight, limit, bones, out[v]);
  }
}

// A zero-area face gets the zero vector instead of a division by zero.
Vec3 FaceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
  const Vec3 a = Subtract(p1, p0);
  const Vec3 b = Subtract(p2, p1);
  const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0f)) return {};
  return {n.x / length, n.y / length, n.z / length};
}

// A face's normal added to the sum of each of its corner vertices (a vertex named twice counts
// twice). The sums are reached through plain pointers and the normal kept in a local, so that the
// stores do not force reloads of what was just read.
inline void AddToCorners(const Face& face, const Vec3 normal, Vec3* sums, int32_t* counts) {
  const int corners = CornersOf(face);
  for (int c = 0; c < corners; ++c) {
    const uint16_t v = face.corners[c].vertex;
    sums[v] = {sums[v].x + normal.x, sums[v].y + normal.y, sums[v].z + normal.z};
    counts[v] += 1;
  }
}

// A taking-part face's normal from its deformed corners 0, 1, 2, added to its corners' sums.
inline void AddFaceNormal(Face& face, size_t vertices, const Vec3* deformed, Vec3* sums, int32_t* counts) {
  if (!TakesPart(face, vertices)) return;
  const Vec3 normal = FaceNormal(deformed[face.corners[0].vertex], deformed[face.corners[1].vertex],
                                 deformed[face.corners[2].vertex]);
  face.normal = normal;
  AddToCorners(face, normal, sums, counts);
}

#if KQ_SKINNING_BLOCKS
// The normals of four taking-part faces together.
inline void FaceNormals4(Face* const (&faces)[4], const Vec3* deformed) {
  const Vec3* corners[4][3];
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) corners[i][k] = &deformed[faces[i]->corners[k].vertex];
  }
  alignas(16) float nx[4], ny[4], nz[4];
  FaceNormalBlock(corners, nx, ny, nz);
  for (int i = 0; i < 4; ++i) faces[i]->normal = {nx[i], ny[i], nz[i]};
}
#endif

// The plain average of two or more face normals, not renormalised; one face's normal stays as it is.
inline void AverageNormal(Vec3& sum, int32_t count) {
  if (count < 2) return;
  const float divisor = static_cast<float>(count);
  sum = {sum.x / divisor, sum.y / divisor, sum.z / divisor};
}

// The normals of the taking-part faces in [begin, end) (with a filter, only those whose byte is
// set), each handed to `sink(face)` in face order once its normal is stored. A face that
// `admit(face)` refuses stops the walk before anything of it is read: the result is then false and
// the faces still held are left without their normals.
template <class Admit, class Sink>
bool ComputeFaceNormals(ModelRecord& record, size_t vertices, size_t begin, size_t end, const uint8_t* faceFilter,
                        Admit&& admit, Sink&& sink) {
  const Vec3* deformed = record.deformedPositions.data();
  Face* held[4];
  int heldCount = 0;
  for (size_t f = begin; f < end; ++f) {
    if (faceFilter != nullptr && faceFilter[f] == 0) continue;
    Face& face = record.faces[f];
    if (!TakesPart(face, vertices)) continue;
    if (!admit(face)) return false;
#if KQ_SKINNING_BLOCKS
    // Gathered four at a time; the few left at the end go one by one.
    held[heldCount++] = &face;
    if (heldCount < 4) continue;
    FaceNormals4(held, deformed);
    for (Face* done : held) sink(*done);
    heldCount = 0;
#else
    face.normal = FaceNormal(deformed[face.corners[0].vertex], deformed[face.corners[1].vertex],
                             deformed[face.corners[2].vertex]);
    sink(face);
#endif
  }
  for (int i = 0; i < heldCount; ++i) {
    Face& face = *held[i];
    face.normal = FaceNormal(deformed[face.corners[0].vertex], deformed[face.corners[1].vertex],
                             deformed[face.corners[2].vertex]);
    sink(face);
  }
  return true;
}

constexpr auto ANY_FACE = [](const Face&) { return true; };

void AverageNormals(Vec3* sums, const int32_t* counts, size_t begin, size_t end) {
  size_t v = begin;
#if KQ_SKINNING_BLOCKS
  for (; v + 4 <= end; v += 4) AverageNormalBlock(sums + v, counts + v);
#endif
  for (; v < end; ++v) AverageNormal(sums[v], counts[v]);
}

// One face normal bound for one vertex's sum, passed from the part that computed it to the part
// that owns the vertex.
struct NormalContribution {
  uint32_t vertex;
  Vec3 normal;
};

constexpr int MAX_NORMAL_PARTS = MAX_DEFORM_PARTS;

// The contributions from the faces of part p to the vertices of part q, in face order, kept
// between calls so that their storage is reused (the deformation runs on one thread at a time).
using ContributionLists = std::vector<NormalContribution>[MAX_NORMAL_PARTS][MAX_NORMAL_PARTS];
ContributionLists& SharedContributionLists() {
  static ContributionLists lists;
  return lists;
}

// The split normal recompute: faces by ranges compute their normals and sort the corner
// contributions by the vertex range they fall in; then each vertex range adds its contributions
// in face order and averages. Each part writes only its own faces, lists and vertices.
void RecomputeNormalsInParts(ModelRecord& record, int32_t* counts, size_t vertices, size_t faces,
                             const uint8_t* faceFilter, int parts) {
  ContributionLists& lists = SharedContributionLists();
  size_t bounds[MAX_NORMAL_PARTS + 1] = {};
  for (int q = 0; q < parts; ++q) PartRange(vertices, q, parts, 4, bounds[q], bounds[q + 1]);
  auto faceNormals = [&](int p) {
    for (int q = 0; q < parts; ++q) lists[p][q].clear();
    size_t begin = 0, end = 0;
    PartRange(faces, p, parts, 4, begin, end);
    ComputeFaceNormals(record, vertices, begin, end, faceFilter, ANY_FACE, [&](const Face& face) {
      const int corners = CornersOf(face);
      for (int c = 0; c < corners; ++c) {
        const uint32_t v = face.corners[c].vertex;
        int q = 0;
        while (q + 1 < parts && v >= bounds[q + 1]) ++q;
        lists[p][q].push_back({v, face.normal});
      }
    });
  };
  ForEachDeformPart(parts, faceNormals);
  Vec3* sums = record.vertexNormals.data();
  auto vertexNormals = [&](int q) {
    ClearNormalSums(sums, counts, bounds[q], bounds[q + 1]);
    for (int p = 0; p < parts; ++p) {
      for (const NormalContribution& c : lists[p][q]) {
        Vec3& sum = sums[c.vertex];
        sum = {sum.x + c.normal.x, sum.y + c.normal.y, sum.z + c.normal.z};
        counts[c.vertex] += 1;
      }
    }
    AverageNormals(sums, counts, bounds[q], bounds[q + 1]);
  };
  ForEachDeformPart(parts, vertexNormals);
}

// Skins `count` points split over parts by ranges of whole blocks.
template <class Skin>
void SkinPointsInParts(const Vec3* points, Skin* skins, size_t count, const SkinningBones& bones, Vec3* out) {
  const int parts = DeformPartCount(count);
  auto skin = [&](int part) {
    size_t begin = 0, end = 0;
    PartRange(count, part, parts, 4, begin, end);
    SkinPoints(points + begin, skins + begin, end - begin, bones, nullptr, out + begin);
  };
  ForEachDeformPart(parts, skin);
}

void SkinAllVertices(ModelRecord& record, const SkinningBones& bones) {
  SkinPointsInParts(record.positions.data(), record.skin.data(), DeformVertexLimit(record), bones,
                    record.deformedPositions.data());
}

// One part of the one-pass deformation of drawModes 0 and 1: skins the vertex range
// [vBegin, vEnd), then sums the normals of the faces [fBegin, fEnd) into it in face order and
// averages them. That is the whole result for the range only when the part's faces name vertices
// of the range alone and no other part's face names them; a face naming a vertex outside the range
// stops the part (nothing outside its range is read or written) and it returns false.
bool DeformLocalPart(ModelRecord& record, int32_t* counts, const SkinningBones& bones, size_t vertices,
                     size_t vBegin, size_t vEnd, size_t fBegin, size_t fEnd) {
  SkinPoints(record.positions.data() + vBegin, record.skin.data() + vBegin, vEnd - vBegin, bones, nullptr,
             record.deformedPositions.data() + vBegin);
  Vec3* sums = record.vertexNormals.data();
  ClearNormalSums(sums, counts, vBegin, vEnd);
  const auto withinRange = [&](const Face& face) {
    const int corners = CornersOf(face);
    for (int c = 0; c < corners; ++c) {
      const size_t v = face.corners[c].vertex;
      if (v < vBegin || v >= vEnd) return false;
    }
    return true;
  };
  if (!ComputeFaceNormals(record, vertices, fBegin, fEnd, nullptr, withinRange,
                          [&](const Face& face) { AddToCorners(face, face.normal, sums, counts); })) {
    return false;
  }
  AverageNormals(sums, counts, vBegin, vEnd);
  return true;
}

// The vertex ranges of the one-pass parts of one model, found from its faces and kept between
// calls; `local` is false for a model whose faces cross the part ranges. Only the choice of path
// hangs on it: each part checks every face it reads.
struct LocalPartPlan {
  const ModelRecord* record = nullptr;
  size_t vertices = 0;
  size_t faces = 0;
  int parts = 0;
  bool local = false;
  size_t vertexBounds[MAX_NORMAL_PARTS + 1] = {};
};

constexpr int PLAN_CAPACITY = 64;  // one per model slot

struct LocalPartPlans {
  LocalPartPlan plans[PLAN_CAPACITY];
  int next = 0;  // the entry a new model takes, round the table
};

// Vertex ranges such that the taking-part faces of face part p name only vertices of range p:
// range p starts at the lowest vertex its faces name (ranges without faces are empty), and the
// highest vertex each part's faces name must lie below the next range.
void FindVertexBounds(const ModelRecord& record, LocalPartPlan& plan) {
  size_t lowest[MAX_NORMAL_PARTS];
  size_t highest[MAX_NORMAL_PARTS];
  bool named[MAX_NORMAL_PARTS] = {};
  for (int p = 0; p < plan.parts; ++p) {
    size_t begin = 0, end = 0;
    PartRange(plan.faces, p, plan.parts, 4, begin, end);
    lowest[p] = plan.vertices;
    highest[p] = 0;
    for (size_t f = begin; f < end; ++f) {
      const Face& face = record.faces[f];
      if (!TakesPart(face, plan.vertices)) continue;
      named[p] = true;
      const int corners = CornersOf(face);
      for (int c = 0; c < corners; ++c) {
        lowest[p] = std::min<size_t>(lowest[p], face.corners[c].vertex);
        highest[p] = std::max<size_t>(highest[p], face.corners[c].vertex);
      }
    }
  }
  plan.vertexBounds[0] = 0;
  plan.vertexBounds[plan.parts] = plan.vertices;
  for (int p = plan.parts - 1; p >= 1; --p) plan.vertexBounds[p] = named[p] ? lowest[p] : plan.vertexBounds[p + 1];
  plan.local = true;
  for (int p = 0; p < plan.parts; ++p) {
    if (plan.vertexBounds[p] > plan.vertexBounds[p + 1]) plan.local = false;
    if (named[p] && highest[p] >= plan.vertexBounds[p + 1]) plan.local = false;
  }
}

LocalPartPlan& PlanFor(const ModelRecord& record, size_t vertices, size_t faces, int parts) {
  static LocalPartPlans table;  // the deformation runs on one thread at a time
  for (LocalPartPlan& plan : table.plans) {
    if (plan.record == &record && plan.vertices == vertices && plan.faces == faces && plan.parts == parts) return plan;
  }
  LocalPartPlan& plan = table.plans[table.next];
  table.next = (table.next + 1) % PLAN_CAPACITY;
  plan = {};
  plan.record = &record;
  plan.vertices = vertices;
  plan.faces = faces;
  plan.parts = parts;
  FindVertexBounds(record, plan);
  return plan;
}

// The slot's per-vertex count of faces summed into each normal, for at least `vertices` vertices.
int32_t* NormalCounters(SlotResources& resources, size_t vertices) {
  std::vector<int32_t>& counters = resources.buffers.normalCounters;
  if (counters.size() < vertices) counters.resize(vertices);
  return counters.data();
}

// drawModes 0 and 1: every vertex skinned and the normals recomputed over all faces. A model whose
// faces keep to the vertex ranges of their parts goes in one pass per part, each part summing its
// faces into its own vertices; others (and a model whose faces have changed to cross the ranges,
// found by the parts) skin first and pass the normals between the parts.
void DeformAllVertices(ModelRecord& record, SlotResources& resources, const SkinningBones& bones) {
  const size_t vertices = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  int32_t* counts = NormalCounters(resources, vertices);
  const int parts = std::min(DeformPartCount(vertices), MAX_NORMAL_PARTS);
  if (parts <= 1) {
    DeformLocalPart(record, counts, bones, vertices, 0, vertices, 0, faces);  // one range holds every face
    return;
  }
  LocalPartPlan& plan = PlanFor(record, vertices, faces, parts);
  if (plan.local) {
    bool done[MAX_NORMAL_PARTS] = {};
    auto part = [&](int p) {
      size_t begin = 0, end = 0;
      PartRange(faces, p, parts, 4, begin, end);
      done[p] = DeformLocalPart(record, counts, bones, vertices, plan.vertexBounds[p], plan.vertexBounds[p + 1],
                                begin, end);
    };
    ForEachDeformPart(parts, part);
    if (std::all_of(done, done + parts, [](bool d) { return d; })) return;
    // Every vertex is skinned; the normals are made again the general way, and the ranges found
    // afresh on the next call.
    plan.record = nullptr;
  } else {
    SkinAllVertices(record, bones);
  }
  RecomputeNormalsInParts(record, counts, vertices, faces, nullptr, parts);
}

// drawMode 2: the shared mesh's vertices are skinned (the renderer rewrites only their positions).
void DeformSharedMesh(SlotResources& resources, const SkinningBones& bones) {
  SharedVertexMesh* mesh = resources.buffers.sharedMesh.get();
  if (mesh == nullptr) return;
  const size_t vertices = std::min<size_t>(static_cast<size_t>(std::max(mesh->vertexCount, 0)),
                                           std::min(mesh->positions.size(), mesh->skins.size()));
  if (mesh->deformedPositions.size() < vertices) mesh->deformedPositions.resize(vertices);
  SkinPointsInParts(mesh->positions.data(), mesh->skins.data(), vertices, bones, mesh->deformedPositions.data());
}

// drawMode 3: only the vertices of the CPU set are skinned; the batches are blended by the device.
void DeformCpuSet(ModelRecord& record, SlotResources& resources, const SkinningBones& bones) {
  BonePairBatches* batches = resources.buffers.bonePairBatches.get();
  if (batches == nullptr) return;
  const size_t vertices = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  const int limit = BoneLimit(bones);
  for (int32_t v : batches->cpuVertices) {
    if (static_cast<size_t>(v) >= vertices) continue;
    VertexSkin& skin = record.skin[v];
    if (skin.bone1 >= limit) skin.bone1 = 0;
    if (skin.bone2 >= limit) skin.bone2 = 0;
    record.deformedPositions[v] = SkinPoint(record.positions[v], skin.bone1, skin.bone2, skin.weight, bones);
  }
  if (record.lightingEnabled == 0) return;
  // The normal recompute over the flagged faces. Every vertex starts from zero; only the flagged
  // vertices can be reached by a flagged face, so only they need the division.
  Vec3* sums = record.vertexNormals.data();
  int32_t* counts = NormalCounters(resources, vertices);
  ClearNormalSums(sums, counts, 0, vertices);
  for (int32_t f : batches->cpuFaces) {
    if (static_cast<size_t>(f) >= faces) continue;
    AddFaceNormal(record.faces[f], vertices, record.deformedPositions.data(), sums, counts);
  }
  for (int32_t v : batches->cpuVertices) {
    if (static_cast<size_t>(v) < vertices) AverageNormal(sums[v], counts[v]);
  }
}

}  // namespace

SkinningBones SkinningBonesOf(const ModelRecord& record, const SlotResources& resources) {
  SkinningBones bones;
  bones.boneCount = record.boneCount;
  for (int b = 0; b < MAX_BONES; ++b) bones.pivots[b] = RestPivot(resources, b);
  bones.poses = resources.poseMatrices;
  return bones;
}

Vec3 SkinVertex(const Vec3& p, uint16_t& bone1, uint16_t& bone2, float weight, const SkinningBones& bones) {
  // Indices beyond the bone count (or the bone table) move with the root.
  const int limit = BoneLimit(bones);
  if (bone1 >= limit) bone1 = 0;
  if (bone2 >= limit) bone2 = 0;
  return SkinPoint(p, bone1, bone2, weight, bones);
}

void RecomputeVertexNormals(ModelRecord& record, SlotResources& resources, const uint8_t* faceFilter) {
  const size_t vertices = DeformVertexLimit(record);
  const size_t faces = DeformFaceLimit(record);
  int32_t* counts = NormalCounters(resources, vertices);
  const int parts = std::min(DeformPartCount(vertices), MAX_NORMAL_PARTS);
  if (parts > 1) {
    RecomputeNormalsInParts(record, counts, vertices, faces, faceFilter, parts);
    return;
  }
  Vec3* sums = record.vertexNormals.data();
  ClearNormalSums(sums, counts, 0, vertices);
  ComputeFaceNormals(record, vertices, 0, faces, faceFilter, ANY_FACE,
                     [&](const Face& face) { AddToCorners(face, face.normal, sums, counts); });
  AverageNormals(sums, counts, 0, vertices);
}

void DeformModel(ModelRecord& record, SlotResources& resources) {
  EnsureDeformArrays(record);
  const SkinningBones bones = SkinningBonesOf(record, resources);
  switch (record.drawMode) {
    case 0:
    case 1:
      DeformAllVertices(record, resources, bones);
      break;
    case 2:
      DeformSharedMesh(resources, bones);
      break;
    case 3:
      DeformCpuSet(record, resources, bones);
      break;
    default:
      break;  // no such path: nothing is deformed
  }
}

}  // namespace kq
