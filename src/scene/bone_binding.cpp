// Rest matrices and automatic bone binding.
#include "scene/bone_binding.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "base/matrix_math.h"

namespace kq {
namespace {

// Vertex counts are 16-bit, so this covers every record, whatever its allocation.
constexpr size_t BINDING_SCRATCH_SIZE = std::max<size_t>(MAX_VERTICES, 65536);
constexpr float NO_BONE_DISTANCE = 99999.9f;

int BonesInUse(const ModelRecord& record) { return std::clamp(record.boneCount, 0, MAX_BONES); }

// The candidate centres (bones 1 and up) four to a group, x, y and z apart; lanes past the last
// bone hold NaN, which is never nearer than anything.
struct LaneCentres {
  int groups = 0;
  alignas(16) float x[MAX_BONES + 3];
  alignas(16) float y[MAX_BONES + 3];
  alignas(16) float z[MAX_BONES + 3];
};

LaneCentres CentresOf(const ModelRecord& record, int bones) {
  LaneCentres centres;
  const int candidates = std::max(bones - 1, 0);
  centres.groups = (candidates + 3) / 4;
  for (int i = 0; i < 4 * centres.groups; ++i) {
    const bool real = i < candidates;
    const Vec3& c = record.boneCenters[real ? i + 1 : 0];
    centres.x[i] = real ? c.x : std::nanf("");
    centres.y[i] = real ? c.y : std::nanf("");
    centres.z[i] = real ? c.z : std::nanf("");
  }
  return centres;
}

// The strictly nearest centre in ascending bone order, as a plain scan over the bones finds it:
// each lane keeps the first of its nearest bones, and of the lanes' results the nearest wins, the
// lower bone on a tie. The distance sums its three terms in the scan's order.
void NearestCentre(const Vec3& p, const LaneCentres& centres, float& bestDistance, int32_t& bestBone) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 px = _mm_set1_ps(p.x);
  const __m128 py = _mm_set1_ps(p.y);
  const __m128 pz = _mm_set1_ps(p.z);
  __m128 best = _mm_set1_ps(bestDistance);
  __m128i bone = _mm_set1_epi32(bestBone);
  __m128i candidate = _mm_setr_epi32(1, 2, 3, 4);
  const __m128i step = _mm_set1_epi32(4);
  for (int g = 0; g < centres.groups; ++g) {
    const __m128 dx = _mm_and_ps(_mm_sub_ps(px, _mm_load_ps(centres.x + 4 * g)), magnitude);
    const __m128 dy = _mm_and_ps(_mm_sub_ps(py, _mm_load_ps(centres.y + 4 * g)), magnitude);
    const __m128 dz = _mm_and_ps(_mm_sub_ps(pz, _mm_load_ps(centres.z + 4 * g)), magnitude);
    const __m128 distance = _mm_add_ps(_mm_add_ps(dx, dy), dz);
    const __m128 nearer = _mm_cmplt_ps(distance, best);
    best = _mm_or_ps(_mm_and_ps(nearer, distance), _mm_andnot_ps(nearer, best));
    const __m128i take = _mm_castps_si128(nearer);
    bone = _mm_or_si128(_mm_and_si128(take, candidate), _mm_andnot_si128(take, bone));
    candidate = _mm_add_epi32(candidate, step);
  }
  alignas(16) float distances[4];
  alignas(16) int32_t bonesOf[4];
  _mm_store_ps(distances, best);
  _mm_store_si128(reinterpret_cast<__m128i*>(bonesOf), bone);
  for (int lane = 0; lane < 4; ++lane) {
    if (distances[lane] < bestDistance || (distances[lane] == bestDistance && bonesOf[lane] < bestBone)) {
      bestDistance = distances[lane];
      bestBone = bonesOf[lane];
    }
  }
}

}  // namespace

void BuildSlotRestMatrices(const ModelRecord& record, SlotResources& resources) {
  int bones = BonesInUse(record);
  if (bones < 1) return;
  for (int j = 0; j < bones; ++j) {
    Vec3 translation = j == 0 ? Vec3{} : record.boneRest[j].position;
    resources.restMatrices[j] = ComposeBoneMatrix(translation, Quaternion{}, Vec3{1.0f, 1.0f, 1.0f});
  }
  // Each bone takes its parent's matrix once, and only from a lower-numbered parent, whose own
  // chain is complete by then; bones beyond the count keep their matrices chained the same way.
  for (int j = 1; j < MAX_BONES; ++j) {
    const int parent = record.bones[j].parent;
    if (parent >= 0 && parent < j) {
      resources.restMatrices[j] = MatrixMultiply(resources.restMatrices[j], resources.restMatrices[parent]);
    }
  }
}

Vec3 RestPivot(const SlotResources& resources, int bone) {
  if (bone < 0 || bone >= MAX_BONES) return {};
  return TransformPoint(Vec3{}, resources.restMatrices[bone]);
}

void BindVerticesToBones(ModelRecord& record, const SlotResources& resources, BindingScratch& scratch) {
  int bones = BonesInUse(record);
  for (int b = 0; b < bones; ++b) {
    record.boneCenters[b] = RestPivot(resources, b);
    record.boneCenterCounts[b] = 1;
  }
  for (int j = 0; j < bones; ++j) {
    int parent = record.bones[j].parent;
    if (parent <= 0 || parent >= MAX_BONES) continue;
    Vec3 pivot = RestPivot(resources, j);
    Vec3& centre = record.boneCenters[parent];
    centre = {centre.x + pivot.x, centre.y + pivot.y, centre.z + pivot.z};
    record.boneCenterCounts[parent] += 1;
  }
  for (int b = 0; b < bones; ++b) {
    if (record.boneCenterCounts[b] == 0) continue;
    float divisor = static_cast<float>(record.boneCenterCounts[b]);
    Vec3& centre = record.boneCenters[b];
    centre = {centre.x / divisor, centre.y / divisor, centre.z / divisor};
  }

  if (scratch.bestBone.empty()) {
    scratch.bestBone.assign(BINDING_SCRATCH_SIZE, 0);
    scratch.bestDistance.assign(BINDING_SCRATCH_SIZE, 0.0f);
  }
  size_t vertices = std::min({static_cast<size_t>(record.vertexCount), record.positions.size(),
                              record.skin.size(), scratch.bestBone.size()});
  for (size_t v = 0; v < vertices; ++v) {
    scratch.bestBone[v] = 1;
    scratch.bestDistance[v] = NO_BONE_DISTANCE;
  }
  const LaneCentres centres = CentresOf(record, bones);
  for (size_t v = 0; v < vertices; ++v) {
    if (record.skin[v].autoBind != 1) continue;
    NearestCentre(record.positions[v], centres, scratch.bestDistance[v], scratch.bestBone[v]);
  }
  for (size_t v = 0; v < vertices; ++v) {
    VertexSkin& skin = record.skin[v];
    if (skin.autoBind != 1) continue;
    skin.bone1 = static_cast<uint16_t>(scratch.bestBone[v]);
    skin.bone2 = 0;
    skin.weight = 1.0f;
  }
}

}  // namespace kq
