// Count and index limits of a loaded record.
#include "formats/model_indices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kq {
namespace {

// The added entry is value the resize supplies; a non-empty array keeps its size, so only index 0
// gains a guarantee.
template <typename T>
void EnsureOneEntry(RecordArray<T>& array) {
  if (array.empty()) array.resize(1);
}

// With a size of 0 this still returns 0, so the result is a valid index only if the array has an
// entry. For size 5, index 4 stays and index 7 becomes 0.
uint16_t Within(uint16_t index, size_t size) { return index < size ? index : 0; }

// Two corners' indices side by side; a face's four corners are two of these.
typedef uint16_t CornerPairIndices __attribute__((vector_size(16)));
// Within copies the corners as raw bytes into two 16-byte vectors, so a change to FaceCorner or
// MAX_FACE_CORNERS that alters the 32 bytes must stop the build.
static_assert(2 * sizeof(CornerPairIndices) == sizeof(Face::corners));

// The lane order has to match the member order of FaceCorner, or indices would be compared with
// the limit of another array.
CornerPairIndices RepeatedCorner(uint16_t vertex, uint16_t normal, uint16_t color, uint16_t uv) {
  return CornerPairIndices{vertex, normal, color, uv, vertex, normal, color, uv};
}

// A lane whose index exceeds its limit compares to all ones. Both halves are OR-ed together, so
// the two words are zero only when all 16 indices fit.
bool Within(const Face& face, const CornerPairIndices& highest) {
  CornerPairIndices pairs[2];
  std::memcpy(pairs, face.corners, sizeof pairs);
  const CornerPairIndices beyond = (pairs[0] > highest) | (pairs[1] > highest);
  uint64_t words[2];
  std::memcpy(words, &beyond, sizeof words);
  return (words[0] | words[1]) == 0;
}

// Clamping in 64 bits keeps the limit from being narrowed first. With a limit of 128, -3 gives 0
// and 150 gives 128.
int32_t ClampCount(int32_t count, size_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(limit)));
}

}  // namespace

void ClampModelIndices(ModelRecord& record) {
  // Cut first, because this count decides whether the arrays need an entry and bounds the face
  // loop below.
  record.faceCount = ClampCount(record.faceCount, record.faces.size());
  if (record.faceCount > 0) {
    EnsureOneEntry(record.positions);
    EnsureOneEntry(record.normals);
    EnsureOneEntry(record.colors);
    EnsureOneEntry(record.uvs);
    EnsureOneEntry(record.skin);
    EnsureOneEntry(record.deformedPositions);
    EnsureOneEntry(record.vertexNormals);
  }
  // One vertex index is used for all four arrays, so the shortest sets the limit: 100 positions
  // with 80 skins allow indices 0 to 79.
  size_t vertexLimit = std::min({record.positions.size(), record.skin.size(), record.deformedPositions.size(),
                                 record.vertexNormals.size()});
  record.vertexCount = static_cast<uint16_t>(std::min<size_t>(record.vertexCount, vertexLimit));
  record.normalCount = static_cast<uint16_t>(std::min<size_t>(record.normalCount, record.normals.size()));
  record.colorCount = static_cast<uint16_t>(std::min<size_t>(record.colorCount, record.colors.size()));
  record.uvCount = static_cast<uint16_t>(std::min<size_t>(record.uvCount, record.uvs.size()));

  // Most faces are within every limit and are only read: their 16 indices are checked at once
  // against the highest index of each array. With an empty array every face takes the plain pass.
  const bool anyEmpty = record.positions.empty() || record.normals.empty() || record.colors.empty() ||
                        record.uvs.empty() || vertexLimit == 0;
  // Capping at 0x10000 makes the highest result 65535, which fits the lane. A size of 0 would wrap
  // to 65535 and let every index pass, hence the anyEmpty test.
  const auto highest = [](size_t size) { return static_cast<uint16_t>(std::min<size_t>(size, 0x10000) - 1); };
  const CornerPairIndices highestIndex = anyEmpty ? CornerPairIndices{} : RepeatedCorner(highest(vertexLimit),
                                                                                 highest(record.normals.size()),
                                                                                 highest(record.colors.size()),
                                                                                 highest(record.uvs.size()));
  for (int32_t f = 0; f < record.faceCount; ++f) {
    Face& face = record.faces[f];
    // As unsigned, a negative group becomes a huge number, so one comparison rejects both ends of
    // the range.
    if (!anyEmpty && face.cornerCount <= MAX_FACE_CORNERS &&
        static_cast<uint32_t>(face.group) < static_cast<uint32_t>(MAX_GROUPS) && Within(face, highestIndex)) {
      continue;
    }
    if (face.cornerCount > MAX_FACE_CORNERS) face.cornerCount = MAX_FACE_CORNERS;
    // All four corners are corrected, even those past cornerCount, since the quick check reads
    // them too.
    for (FaceCorner& corner : face.corners) {
      corner.vertex = Within(corner.vertex, vertexLimit);
      corner.normal = Within(corner.normal, record.normals.size());
      corner.color = Within(corner.color, record.colors.size());
      corner.uv = Within(corner.uv, record.uvs.size());
    }
    if (face.group < 0 || face.group >= MAX_GROUPS) face.group = 0;
  }

  record.textureCount = ClampCount(record.textureCount, MAX_TEXTURES);
  record.groupCount = ClampCount(record.groupCount, MAX_GROUPS);
  record.motionCount = ClampCount(record.motionCount, MAX_MOTIONS);
  record.boneCount = ClampCount(record.boneCount, MAX_BONES);
  record.soundCount = ClampCount(record.soundCount, MAX_SOUNDS);
  // The whole table is covered, not just the first groupCount entries.
  for (Group& group : record.groups) {
    if (group.textureIndex < 0 || group.textureIndex >= MAX_TEXTURES) group.textureIndex = 0;
  }
  for (Bone& bone : record.bones) {
    if (bone.parent < 0 || bone.parent >= MAX_BONES) bone.parent = 0;
    // Lists already within their keys are left alone, so a table of shared lists stays shared.
    const KeyListTable& lists = bone.keyLists;
    for (size_t i = 0; i < lists.size(); ++i) {
      const MotionKeyList& list = lists[i];
      const auto held = static_cast<int32_t>(list.keys.size());
      if (list.count == ClampCount(list.count, list.keys.size()) && list.capacity == held) continue;
      // This non-const access gives a shared table its own copies before the write. A list with
      // count 20 and 16 keys ends with count and capacity 16.
      MotionKeyList& changed = bone.keyLists[i];
      changed.count = ClampCount(changed.count, changed.keys.size());
      changed.capacity = held;
    }
  }
  // Relies on motionCount being cut above; the inner max keeps the upper bound at 0 when there are
  // no motions.
  record.currentMotion = std::clamp(record.currentMotion, 0, std::max(record.motionCount - 1, 0));
}

}  // namespace kq
