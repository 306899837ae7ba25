// Frame advance, key location, bone evaluation and pose chains of the model slots.
#include "animation/motion_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/matrix_math.h"
#include "base/playback_advance.h"
#include "model_fixture.h"

namespace kq {
namespace {

using testing::BoneSetup;
using testing::ExpectVec3;
using testing::Key;

TEST(PlaybackAdvance, HookSeesTheFrameBeforeTheWrap) {
  int32_t frame = 0;
  float accumulator = 0.0f;
  std::vector<int32_t> seen;
  std::vector<int32_t> shown;
  for (int step = 0; step < 4; ++step) {
    AdvancePlayback(frame, accumulator, 3, [&] { seen.push_back(frame); });
    shown.push_back(frame);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 1}), seen);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 0, 1}), shown);
  EXPECT_EQ(0.0f, accumulator);

  // A frame set below zero comes back to 0; one set past the end wraps to 0.
  frame = -7;
  AdvancePlayback(frame, accumulator, 3, [] {});
  EXPECT_EQ(0, frame);
  frame = 40;
  AdvancePlayback(frame, accumulator, 3, [] {});
  EXPECT_EQ(0, frame);
}

class MotionPlayback : public testing::ModelFixture {};

TEST_F(MotionPlayback, LocateMotionKeys) {
  struct Case {
    std::vector<int> keyFrames;
    int frame;
    int key;
    float blend;
  };
  const Case cases[] = {
      {{0, 30}, 45, 1, 0.5f},               // last key to the first of the next loop
      {{0, 30}, 15, 0, 0.5f},               // between keys
      {{10, 20}, 5, 1, 45.0f / 50.0f},      // before the first key: wrap segment
      {{10, 20}, 10, 0, 0.0f},              // on the first key
      {{10, 20}, 20, 1, 0.0f},              // on the last key
      {{10, 20}, 59, 1, 39.0f / 50.0f},     // after the last key
      {{10, 20, 40}, 25, 1, 5.0f / 20.0f},  // middle segment
      {{0, 60}, 60, 1, 0.0f},               // the wrapping step sees frame 60: span 0 gives 0
      {{7}, 30, 0, 0.0f},                   // one key holds
      {{}, 30, 0, 0.0f},                    // no keys
  };
  SetBones({{0, {}}, {0, {}}});
  for (const Case& c : cases) {
    std::vector<BoneKey> keys;
    for (int frame : c.keyFrames) keys.push_back(Key(frame));
    MotionKeyList& list = record->bones[1].keyLists[0];
    list.keys = keys;
    list.count = list.capacity = static_cast<int32_t>(keys.size());
    record->bones[1].poseKey = 9;
    record->bones[1].poseBlend = -1.0f;
    record->currentFrame = c.frame;
    LocateMotionKeys(*app->models, SLOT);
    EXPECT_EQ(c.key, record->bones[1].poseKey) << "frame " << c.frame;
    EXPECT_EQ(c.blend, record->bones[1].poseBlend) << "frame " << c.frame;
  }
}

TEST_F(MotionPlayback, EvaluateBoneKeySplinesEachChannelOverTheWrappedList) {
  SetBones({{0, {}}, {0, {}}});
  // Two keys: the neighbours wrap, so the spline runs over (10, 0, 10, 0).
  SetKeys(1, {Key(0, {0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1}), Key(30, {10, 0, 0}, {0, 0, 0, 2}, {3, 1, 1})});
  EvaluateBoneKey(*app->models, SLOT, 1, 0, 0.25f);
  const Bone& bone = record->bones[1];
  EXPECT_EQ(1.5625f, bone.keyOffset.x);
  EXPECT_EQ(1.0f + 2.0f * 0.15625f, bone.poseScale.x);
  // The splined quaternion (0, 0, 0, 2) is normalised.
  EXPECT_EQ(1.0f, bone.poseRotation.w);
  ExpectVec3(bone.keyOffset, bone.posePosition);  // pivots at the origin, parent unrotated

  // From the last of three keys the spline runs over keys 1, 2, 0, 1.
  SetKeys(1, {Key(0, {0, 0, 0}), Key(10, {10, 0, 0}), Key(20, {40, 0, 0})});
  EvaluateBoneKey(*app->models, SLOT, 1, 2, 0.5f);
  EXPECT_EQ(21.25f, bone.keyOffset.x);

  // One key holds its values.
  SetKeys(1, {Key(5, {3, 4, 5}, {0, 0, 0, 1}, {2, 2, 2})});
  EvaluateBoneKey(*app->models, SLOT, 1, 0, 0.0f);
  ExpectVec3({3, 4, 5}, bone.keyOffset);
  ExpectVec3({2, 2, 2}, bone.poseScale);

  // No keys: the neutral pose, and the key offset keeps its last value.
  SetKeys(1, {});
  record->bones[1].posePosition = {9, 9, 9};
  EvaluateBoneKey(*app->models, SLOT, 1, 0, 0.0f);
  ExpectVec3({0, 0, 0}, bone.posePosition);
  ExpectVec3({1, 1, 1}, bone.poseScale);
  EXPECT_EQ(1.0f, bone.poseRotation.w);
  ExpectVec3({3, 4, 5}, bone.keyOffset);
}

// 120 degrees about (1, 1, 1); the bone matrix form sends x to z, y to x and z to y.
constexpr Quaternion TURN{0.5f, 0.5f, 0.5f, 0.5f};

TEST_F(MotionPlayback, ChildPositionsFollowTheParentRotationButNotTheirVertices) {
  // Root (its rest offset is ignored), bone 1 one unit along x, bone 2 three units along z from it.
  SetBones({{0, {5, 5, 5}}, {0, {1, 0, 0}}, {1, {0, 0, 3}}});
  SetKeys(0, {Key(0, {0, 0, 0}, TURN)});
  SetKeys(1, {Key(0, {0, 2, 0})});
  SetKeys(2, {Key(0)});
  BuildRestMatrices(*app->models);
  BuildBonePoses(*app->models);

  ExpectVec3({0, 0, 0}, BonePivot(*app->models, SLOT, 0));
  ExpectVec3({1, 0, 0}, BonePivot(*app->models, SLOT, 1));
  ExpectVec3({1, 0, 3}, BonePivot(*app->models, SLOT, 2));
  // Bone 1: its offset from the root swung by the root's turn, plus its own key position.
  ExpectVec3({0, 2, 1}, record->bones[1].posePosition);
  // Bone 2: its offset unturned (bone 1 keeps the identity rotation), plus bone 1's position.
  ExpectVec3({0, 2, 4}, record->bones[2].posePosition);

  // The root's pose stays the identity whatever its keys; the others are pure translations here.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, resources->poseMatrices[0].m[r][c]);
  }
  ExpectVec3({0, 3, 4}, TransformPoint({0, 1, 0}, resources->poseMatrices[2]));

  // A bone's own rotation turns about its origin before the move to its position.
  SetKeys(1, {Key(0, {0, 2, 0}, TURN)});
  BuildBonePoses(*app->models);
  ExpectVec3({0, 2, 2}, TransformPoint({1, 0, 0}, resources->poseMatrices[1]));
  // Bone 2 now swings with bone 1: its offset (0, 0, 3) becomes (0, 3, 0).
  ExpectVec3({0, 5, 1}, record->bones[2].posePosition);
}

TEST_F(MotionPlayback, RootTakesItsKeyPositionWithoutDrifting) {
  SetBones({{0, {}}, {0, {1, 0, 0}}});
  SetKeys(0, {Key(0, {1, 0, 0})});
  SetKeys(1, {Key(0)});
  BuildRestMatrices(*app->models);
  for (int evaluation = 0; evaluation < 3; ++evaluation) BuildBonePoses(*app->models);
  ExpectVec3({1, 0, 0}, record->bones[0].posePosition);
  ExpectVec3({2, 0, 0}, record->bones[1].posePosition);
}

TEST_F(MotionPlayback, WorldMatrixPlacesTheModel) {
  ASSERT_TRUE(SetModelPosition(*app->models, SLOT, 1, 2, 3));
  ASSERT_TRUE(SetModelRotation(*app->models, SLOT, 90, 0, 0));
  ASSERT_TRUE(SetModelScale(*app->models, SLOT, 2, 2, 2));
  BuildModelWorldMatrix(*app->models, SLOT);
  const float c90 = std::cos(0x1.921fb6p+0f);
  ExpectVec3({2 * c90 + 1, 2, 1}, TransformPoint({1, 0, 0}, resources->worldMatrix));
}

}  // namespace
}  // namespace kq
