// Rest matrices and automatic bone binding.
#include "scene/bone_binding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/matrix_math.h"

namespace kq {
namespace {

constexpr float NO_BONE_DISTANCE = 99999.9f;
constexpr int NO_BONE = 1;  // what a vertex with no bone nearer than NO_BONE_DISTANCE gets

int BonesInUse(const ModelRecord& record) { return std::clamp(record.boneCount, 0, MAX_BONES); }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The candidate centres (bones 1 and up) sorted along the axis of their widest spread, with the
// bounds of all of them. A centre with a coordinate that is not finite is left out: its distance
// from a finite point is infinite or NaN, never nearer than NO_BONE_DISTANCE. `axis` 0, 1, 2: x, y, z.
struct SortedCentres {
  int count = 0;
  int axis = 0;
  float low[3] = {};
  float high[3] = {};
  float key[MAX_BONES] = {};  // the sort axis coordinate
  Vec3 centre[MAX_BONES];
  int32_t bone[MAX_BONES] = {};
};

float Axis(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

SortedCentres SortCentres(const ModelRecord& record, int bones) {
  SortedCentres sorted;
  for (int b = 1; b < bones; ++b) {
    const Vec3& c = record.boneCenters[b];
    if (!Finite(c)) continue;
    const int n = sorted.count++;
    sorted.centre[n] = c;
    sorted.bone[n] = b;
    for (int a = 0; a < 3; ++a) {
      const float value = Axis(c, a);
      sorted.low[a] = n == 0 ? value : std::min(sorted.low[a], value);
      sorted.high[a] = n == 0 ? value : std::max(sorted.high[a], value);
    }
  }
  float widest = -1.0f;
  for (int a = 0; a < 3; ++a) {
    const float spread = sorted.high[a] - sorted.low[a];
    if (spread > widest) {
      widest = spread;
      sorted.axis = a;
    }
  }
  for (int n = 0; n < sorted.count; ++n) sorted.key[n] = Axis(sorted.centre[n], sorted.axis);
  // Insertion sort by key: at most 127 entries, mostly in order already for chained skeletons.
  for (int n = 1; n < sorted.count; ++n) {
    const float key = sorted.key[n];
    const Vec3 centre = sorted.centre[n];
    const int32_t bone = sorted.bone[n];
    int at = n;
    for (; at > 0 && sorted.key[at - 1] > key; --at) {
      sorted.key[at] = sorted.key[at - 1];
      sorted.centre[at] = sorted.centre[at - 1];
      sorted.bone[at] = sorted.bone[at - 1];
    }
    sorted.key[at] = key;
    sorted.centre[at] = centre;
    sorted.bone[at] = bone;
  }
  return sorted;
}

// The city-block distance, its terms summed in x, y, z order.
float Distance(const Vec3& p, const Vec3& c) {
  return std::fabs(p.x - c.x) + std::fabs(p.y - c.y) + std::fabs(p.z - c.z);
}

// The bone a plain scan over bones 1 and up finds: the first strictly nearest one, bone 1 when none
// is nearer than NO_BONE_DISTANCE. That is the least (distance, bone) pair among the centres and
// (NO_BONE_DISTANCE, NO_BONE), so the centres can be visited in any order. They are visited outwards
// from the point along the sort axis; each side ends once a lower bound of its distances exceeds the
// best one. The bound is the distance with the other two axes' terms replaced by the point's gaps to
// the centres' bounds: each term is no larger than the true one, and a rounded sum of non-negative
// terms never shrinks when a term grows, so the bound never exceeds a computed distance.
// `hint` is where the previous point's search started: points come in spatial runs, so the start is
// usually found in a step or two from there.
template <int AXIS>
int32_t NearestBone(const Vec3& p, const SortedCentres& sorted, int& hint) {
  if (!Finite(p)) return NO_BONE;
  const float point[3] = {p.x, p.y, p.z};
  float gap[3] = {};
  for (int a = 0; a < 3; ++a) {
    if (point[a] < sorted.low[a]) gap[a] = sorted.low[a] - point[a];
    if (point[a] > sorted.high[a]) gap[a] = point[a] - sorted.high[a];
  }
  const float firstTwo = gap[0] + gap[1];
  auto bound = [&](float along) {
    if constexpr (AXIS == 0) return along + gap[1] + gap[2];
    if constexpr (AXIS == 1) return gap[0] + along + gap[2];
    return firstTwo + along;
  };
  const float at = point[AXIS];
  int right = std::clamp(hint, 0, sorted.count);
  while (right < sorted.count && sorted.key[right] < at) ++right;
  while (right > 0 && !(sorted.key[right - 1] < at)) --right;
  hint = right;
  int left = right - 1;
  float best = NO_BONE_DISTANCE;
  int32_t bestBone = NO_BONE;
  constexpr float NONE_LEFT = std::numeric_limits<float>::infinity();
  float rightBound = right < sorted.count ? bound(sorted.key[right] - at) : NONE_LEFT;
  float leftBound = left >= 0 ? bound(at - sorted.key[left]) : NONE_LEFT;
  for (;;) {
    int n = 0;
    if (rightBound <= leftBound) {
      if (!(rightBound <= best)) break;
      n = right++;
      rightBound = right < sorted.count ? bound(sorted.key[right] - at) : NONE_LEFT;
    } else {
      if (!(leftBound <= best)) break;
      n = left--;
      leftBound = left >= 0 ? bound(at - sorted.key[left]) : NONE_LEFT;
    }
    const float distance = Distance(p, sorted.centre[n]);
    const int32_t bone = sorted.bone[n];
    if (distance < best || (distance == best && bone < bestBone)) {
      best = distance;
      bestBone = bone;
    }
  }
  return bestBone;
}

template <int AXIS>
void BindAll(ModelRecord& record, size_t vertices, const SortedCentres& sorted) {
  int hint = 0;
  for (size_t v = 0; v < vertices; ++v) {
    VertexSkin& skin = record.skin[v];
    if (skin.autoBind != 1) continue;
    skin.bone1 = static_cast<uint16_t>(NearestBone<AXIS>(record.positions[v], sorted, hint));
    skin.bone2 = 0;
    skin.weight = 1.0f;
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

void BindVerticesToBones(ModelRecord& record, const SlotResources& resources) {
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

  const size_t vertices =
      std::min({static_cast<size_t>(record.vertexCount), record.positions.size(), record.skin.size()});
  const SortedCentres sorted = SortCentres(record, bones);
  switch (sorted.axis) {
    case 0:
      BindAll<0>(record, vertices, sorted);
      break;
    case 1:
      BindAll<1>(record, vertices, sorted);
      break;
    default:
      BindAll<2>(record, vertices, sorted);
      break;
  }
}

}  // namespace kq
