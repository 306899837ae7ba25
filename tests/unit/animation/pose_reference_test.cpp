// BuildBonePoses against a plain, literal form of key location, key evaluation and the pose
// matrices built from the shared matrix functions: the results must be the same bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "animation/motion_playback.h"
#include "base/matrix_math.h"
#include "model_fixture.h"
#include "scene/bone_binding.h"

namespace kq {
namespace {

using testing::BoneSetup;
using testing::Key;

// Recomputes bone poses in a slow, direct way and compares them, byte by byte, with what
// BuildBonePoses leaves in the record and in resources->poseMatrices. ReferenceLocate picks a
// bone's key and blend factor, ReferenceEvaluate turns those into offset, rotation, scale and
// position, and the test composes the matrices. A bone must be located before it is evaluated,
// because evaluation reads poseKey and poseBlend. The reference works on a copy of the record
// taken before each BuildBonePoses call, so both sides start from the state the previous frame
// left.
void ReferenceLocate(Bone& bone, const MotionKeyList* list, int frame, int length) {
  // The smaller of the stated count and the stored keys bounds every index below; a null list
  // counts as empty.
  const int n = list == nullptr ? 0 : std::min<int>(list->count, static_cast<int>(list->keys.size()));
  if (n <= 1) {
    bone.poseKey = 0;
    bone.poseBlend = 0.0f;
    return;
  }
  const std::vector<BoneKey>& k = list->keys;
  for (int i = 0; i < n; ++i) {
    // There is no break, so the last key at or before the frame wins: of bone 1's two keys at
    // frame 12, index 2 is taken. If no key qualifies, poseKey keeps its old value, which the
    // frame < k[0].frame test below catches.
    if (k[i].frame <= frame) bone.poseKey = i;
  }
  if (bone.poseKey == n - 1 || frame < k[0].frame) {
    // The wrap segment runs from the last key over the end of the motion to the first key. For
    // bone 1 (keys 4 to 40, length 48) the span is 4 + 48 - 40 = 12, so frame 44 blends 4/12 and
    // frame 2 blends (2 + 48 - 40)/12 = 10/12.
    const int span = k[0].frame + length - k[n - 1].frame;
    const int num = frame < k[0].frame ? frame + length - k[n - 1].frame : frame - k[n - 1].frame;
    bone.poseBlend = span == 0 ? 0.0f : static_cast<float>(num) / static_cast<float>(span);
    bone.poseKey = n - 1;
    return;
  }
  // Here a next key exists, so poseKey + 1 is in range. For bone 1 at frame 20 the keys are at 12
  // and 40, and the blend is 8/28.
  const int span = k[bone.poseKey + 1].frame - k[bone.poseKey].frame;
  bone.poseBlend =
      span == 0 ? 0.0f : static_cast<float>(frame - k[bone.poseKey].frame) / static_cast<float>(span);
}

void ReferenceEvaluate(ModelRecord& record, const SlotResources& resources, int b) {
  Bone& bone = record.bones[b];
  // The cast turns a negative motion index into a huge one, so a single comparison rejects both
  // ends.
  const MotionKeyList* list = static_cast<size_t>(record.currentMotion) < bone.keyLists.size()
                                  ? &bone.keyLists[record.currentMotion]
                                  : nullptr;
  const int n = list == nullptr ? 0 : std::min<int>(list->count, static_cast<int>(list->keys.size()));
  // This returns before keyOffset is written, so the field keeps its earlier value, and the byte
  // comparison expects BuildBonePoses to leave it alone too. The position is zero, without the
  // parent's position added.
  if (n == 0) {
    bone.posePosition = {};
    bone.poseRotation = {0, 0, 0, 1};
    bone.poseScale = {1, 1, 1};
    return;
  }
  const int i = bone.poseKey >= 0 && bone.poseKey < n ? bone.poseKey : 0;
  // The four spline keys wrap around the list. With two keys and i = 0 they are 1, 0, 1, 0; with
  // one key all four are the same.
  const BoneKey& k0 = list->keys[i - 1 < 0 ? n - 1 : i - 1];
  const BoneKey& k1 = list->keys[i];
  const int next = i + 1 >= n ? 0 : i + 1;
  const BoneKey& k2 = list->keys[next];
  const BoneKey& k3 = list->keys[next + 1 >= n ? 0 : next + 1];
  const float t = bone.poseBlend;
  auto c = [t](float a, float b2, float c2, float d) { return CatmullRom(a, b2, c2, d, t); };
  bone.keyOffset = {c(k0.position.x, k1.position.x, k2.position.x, k3.position.x),
                    c(k0.position.y, k1.position.y, k2.position.y, k3.position.y),
                    c(k0.position.z, k1.position.z, k2.position.z, k3.position.z)};
  // Interpolating the components separately does not keep unit length, hence the normalisation.
  bone.poseRotation = QuaternionNormalize({c(k0.rotation.x, k1.rotation.x, k2.rotation.x, k3.rotation.x),
                                           c(k0.rotation.y, k1.rotation.y, k2.rotation.y, k3.rotation.y),
                                           c(k0.rotation.z, k1.rotation.z, k2.rotation.z, k3.rotation.z),
                                           c(k0.rotation.w, k1.rotation.w, k2.rotation.w, k3.rotation.w)});
  bone.poseScale = {c(k0.scale.x, k1.scale.x, k2.scale.x, k3.scale.x),
                    c(k0.scale.y, k1.scale.y, k2.scale.y, k3.scale.y),
                    c(k0.scale.z, k1.scale.z, k2.scale.z, k3.scale.z)};
  // A parent outside the table falls back to bone 0, as for bone 7 with its parent 900.
  const int p = bone.parent >= 0 && bone.parent < MAX_BONES ? bone.parent : 0;
  if (p == b) {
    bone.posePosition = bone.keyOffset;  // the root takes its key position
    return;
  }
  const Vec3 pivot = RestPivot(resources, b);
  const Vec3 parentPivot = RestPivot(resources, p);
  // The rest offset from the parent's pivot to this one is swung by the parent's current rotation.
  const Vec3 swung =
      TransformPoint({pivot.x - parentPivot.x, pivot.y - parentPivot.y, pivot.z - parentPivot.z},
                     MatrixFromQuaternion(record.bones[p].poseRotation));
  // This reads whatever the parent holds now. A parent with a lower index has already been
  // evaluated for this frame; one with a higher index still has its earlier pose, so the bones
  // must be visited in index order.
  const Vec3& pp = record.bones[p].posePosition;
  bone.posePosition = {swung.x + pp.x + bone.keyOffset.x, swung.y + pp.y + bone.keyOffset.y,
                       swung.z + pp.z + bone.keyOffset.z};
}

class PoseReference : public testing::ModelFixture {};

TEST_F(PoseReference, BuildBonePosesMatchesThePlainFormBitForBit) {
  record->motionCount = 2;
  // A chain and a branch, one bone whose parent comes after it and one whose parent is outside
  // the table; key lists of 0, 1, 2 and 4 keys, with a repeated frame and a wrap segment.
  SetBones({{0, {}},
            {0, {1, 0, 0}},
            {1, {0, 2, 0}},
            {2, {0.5f, 1, 0}},
            {1, {0, 0, 3}},
            {6, {1, 1, 1}},
            {3, {0, 1, 0}},
            {900, {2, 0, 0}}});
  record->motions[0].frameCount = 48;
  record->motions[1].frameCount = 30;
  auto turn = [](float x, float y, float z, float w) { return Quaternion{x, y, z, w}; };
  SetKeys(0, {Key(0, {0.1f, 0, 0}, turn(0, 0, 0.2f, 0.98f)), Key(24, {0, 0.3f, 0}, turn(0.1f, 0, 0, 1))});
  SetKeys(
      1,
      {Key(4, {}, turn(0, 0, 0.3f, 0.95f)), Key(12, {0.2f, 0.1f, 0}, turn(0, 0.3f, 0, 0.9f), {1.2f, 1, 1}),
       Key(12, {}, turn(0.2f, 0.1f, 0, 1)), Key(40, {0, 0, 0.5f}, turn(0, 0, -0.4f, 0.9f), {0.8f, 1.1f, 1})});
  SetKeys(2, {Key(10, {0, 0.2f, 0}, turn(0.5f, 0, 0, 0.85f), {1, 1.5f, 1})});
  SetKeys(3, {Key(5, {}, turn(0, 0.7f, 0, 0.7f)), Key(30, {1, 0, 0}, turn(0, -0.7f, 0, 0.7f), {2, 2, 2})});
  SetKeys(4, {Key(0, {}, turn(0.3f, 0.3f, 0.3f, 0.8f)), Key(20, {0, -1, 0}), Key(35, {}, turn(0, 0, 1, 0))});
  SetKeys(6, {Key(8, {0.25f, 0, 0}, turn(0, 0, 0.1f, 1)), Key(16, {}, turn(0, 0, -0.1f, 1))});
  SetKeys(7, {Key(0, {}, turn(0, 0, 0, 0)), Key(3, {}, turn(0, 0, 0, 0))});  // zero quaternions
  SetKeys(2, {Key(0, {0, 1, 0}), Key(15, {0, -1, 0})}, 1);
  SetKeys(4, {Key(10, {}, turn(0, 1, 0, 1))}, 1);
  BuildSlotRestMatrices(*record, *resources);

  for (int frame = 0; frame < 60; ++frame) {
    // Passes 0 to 47 play motion 0 in full, and passes 48 to 59 play frames 0 to 11 of motion 1,
    // so the switch also carries key indices over from the other motion.
    record->currentMotion = frame < 48 ? 0 : 1;
    record->currentFrame = frame % 48;
    SCOPED_TRACE("frame " + std::to_string(record->currentFrame) + " of motion " +
                 std::to_string(record->currentMotion));
    // The copy must come before BuildBonePoses, which overwrites the pose fields that the
    // reference starts from.
    ModelRecord expected = *record;
    const int length = expected.motions[expected.currentMotion].frameCount;
    for (int b = 0; b < expected.boneCount; ++b) {
      Bone& bone = expected.bones[b];
      ReferenceLocate(bone, &bone.keyLists[expected.currentMotion], expected.currentFrame, length);
    }
    Matrix4 poses[MAX_BONES];
    for (int b = 0; b < expected.boneCount; ++b) {
      ReferenceEvaluate(expected, *resources, b);
      const Bone& bone = expected.bones[b];
      // Bone 0's matrix ignores its evaluated pose, although its children use that pose and the
      // fields are still compared below.
      poses[b] = b == 0 ? ComposeBoneMatrix({}, {}, {1, 1, 1})
                        : ComposeBoneMatrix(bone.posePosition, QuaternionNormalize(bone.poseRotation),
                                            bone.poseScale);
    }

    BuildBonePoses(*record, *resources);
    for (int b = 0; b < record->boneCount; ++b) {
      const Bone& got = record->bones[b];
      const Bone& want = expected.bones[b];
      EXPECT_EQ(want.poseKey, got.poseKey) << "bone " << b;
      // memcmp compares bits: 0 and -0 count as different, and a NaN matches a NaN with the same
      // bits, which EXPECT_EQ on floats would not allow.
      EXPECT_EQ(0, std::memcmp(&want.poseBlend, &got.poseBlend, sizeof(float))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&want.keyOffset, &got.keyOffset, sizeof(Vec3))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&want.posePosition, &got.posePosition, sizeof(Vec3))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&want.poseRotation, &got.poseRotation, sizeof(Quaternion))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&want.poseScale, &got.poseScale, sizeof(Vec3))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&poses[b], &resources->poseMatrices[b], sizeof(Matrix4))) << "bone " << b;
    }
  }
}

}  // namespace
}  // namespace kq
