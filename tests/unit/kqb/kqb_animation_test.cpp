// KQB animation: frame advance, key evaluation, the rest and pose rotation senses, the transform
// hierarchy, the two-bone bend, and the setters.
#include "animation/kqb_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/matrix_math.h"
#include "formats/kqb_model.h"

namespace kq {
namespace {

// Builds small bone models in memory, runs the animation step on them and compares the resulting
// bone values, matrices and bent points with figures worked out by hand. The fixture owns the slot
// table and the step counter, and each test fills a slot, adds keys and points, then bends. Bones
// must exist before keys are given to them, since a key goes into a list made along with the
// model. Frames move only through the advance call or the setter, while the step call evaluates
// the current frame.
constexpr float EPS = 1e-4f;

class KqbAnimation : public ::testing::Test {
 protected:

  // A model of `bones` bones, each with one motion of 60 frames and no keys, in slot `slot`.
  KqbModel& NewModel(int slot, int bones) {
    // The slot owns the model, so the returned reference stays good only while the slot keeps it.
    // The 60-frame length is the model's own default, as nothing here sets it.
    KqbSlot& s = kqb->slots[slot];
    s.model = std::make_unique<KqbModel>();
    s.active = 1;
    KqbModel& m = *s.model;
    m.kqbBoneCount = bones;
    m.keyListLength = 1;
    for (int b = 0; b < bones; ++b) m.kqbBones[b].keyLists.assign(1, KqbKeyList{});
    return m;
  }
  void AddPoint(KqbModel& m, float x, float y, uint16_t bone1, uint16_t bone2, float weight) {
    // Points, skin entries and bent points are parallel arrays, so all three must grow together
    // for one index to name the same point in each.
    m.kqbPoints.push_back({x, y});
    m.kqbSkin.push_back({bone1, bone2, weight, 0});
    m.deformedPoints.push_back({});
  }
  static void SingleKey(KqbModel& m, int bone, KqbKey key) { m.kqbBones[bone].keyLists[0].keys = {key}; }
  void Bend() {
    // Points are bent only when no steps are left in the batch, so the counter is cleared before
    // the call.
    stepsRemaining = 0;
    StepKqbModels(*kqb, stepsRemaining);
  }

  std::unique_ptr<KqbSlotTable> kqb = std::make_unique<KqbSlotTable>();
  int stepsRemaining = 0;  // the frame clock's steps left in the running batch
};

// `want` comes first; a failure names the row and column that differ.
void ExpectMatrixNear(const Matrix4& want, const Matrix4& got) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(want.m[r][c], got.m[r][c], EPS) << r << "," << c;
}

TEST_F(KqbAnimation, WeightOutsideTheOpenRangeFollowsBoneOneAlone) {
  KqbModel& m = NewModel(0, 6);
  KqbKey k3;
  k3.x = 10.0f;
  KqbKey k5;
  k5.x = 100.0f;
  SingleKey(m, 3, k3);
  SingleKey(m, 5, k5);
  AddPoint(m, 1, 1, 3, 5, 0.0f);
  AddPoint(m, 1, 1, 3, 5, 1.0f);
  AddPoint(m, 1, 1, 3, 5, NAN);
  AddPoint(m, 1, 1, 3, 5, 0.25f);
  AddPoint(m, 1, 1, 3, 40, 0.5f);  // bone 40 is not in use: it leaves the point where it is
  Bend();
  // Weights 0, 1 and NaN all give 1 + 10 = 11, so even a weight of 0 means bone one and not bone
  // two.
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(11.0f, m.deformedPoints[v].x, EPS) << v;
    EXPECT_NEAR(1.0f, m.deformedPoints[v].y, EPS) << v;
  }
  // The weight is bone one's share: 0.25 x 11 + 0.75 x 101 = 78.5, the same as 11 + 0.75 x 90.
  EXPECT_NEAR(11.0f + 0.75f * 90.0f, m.deformedPoints[3].x, EPS);
  // Half follows bone 3 to 11 and half stays at 1: 0.5 x 11 + 0.5 x 1 = 6.
  EXPECT_NEAR(6.0f, m.deformedPoints[4].x, EPS);
}

TEST_F(KqbAnimation, RestTurnsNegativelyAndKeysPositively) {
  KqbModel& m = NewModel(0, 2);
  m.kqbBoneRest[1] = {5.0f, 7.0f, 30.0f, 1.0f, 1.0f};
  KqbKey key;
  key.x = 1.0f;
  key.y = 2.0f;
  key.rotation = 30.0f;
  SingleKey(m, 1, key);
  Bend();
  const KqbSlot& s = kqb->slots[0];
  ExpectMatrixNear(MatrixMultiply(MatrixRotationZ(-30.0f), MatrixTranslation(5, 7, 0)), s.kqbRestMatrices[1]);
  // Offsets add up, 5 + 1 and 7 + 2, but the turn is the key's 30 degrees and not 60 with the
  // rest's added.
  ExpectMatrixNear(MatrixMultiply(MatrixRotationZ(30.0f), MatrixTranslation(6, 9, 0)), s.kqbPoseMatrices[1]);
  ExpectMatrixNear(MatrixIdentity(), s.kqbPoseMatrices[0]);
}

TEST_F(KqbAnimation, ParentTurnSwingsChildPointsAboutItsPivot) {
  KqbModel& m = NewModel(0, 3);
  m.kqbBoneRest[1] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
  m.kqbBoneRest[2] = {10.0f, 0.0f, 0.0f, 1.0f, 1.0f};
  m.kqbBones[2].parent = 1;
  KqbKey turn;
  turn.rotation = 90.0f;
  SingleKey(m, 1, turn);
  AddPoint(m, 15.0f, 0.0f, 2, 0, 1.0f);
  Bend();
  const Vec3 rotated = TransformPoint({15.0f, 0.0f, 0.0f}, MatrixRotationZ(90.0f));
  EXPECT_NEAR(rotated.x, m.deformedPoints[0].x, EPS);
  EXPECT_NEAR(rotated.y, m.deformedPoints[0].y, EPS);
  // A distance of 15 shows the turn was about the parent's pivot at the origin; about the child's
  // own pivot at x = 10 the point would end only 5 away from the axis.
  EXPECT_NEAR(15.0f, std::fabs(m.deformedPoints[0].y), EPS);
}

TEST_F(KqbAnimation, KeysAreSplinedAndASingleKeyHoldsEverywhere) {
  KqbModel& m = NewModel(0, 3);
  KqbKey a;
  KqbKey b;
  b.frame = 30;
  b.x = 60.0f;
  m.kqbBones[1].keyLists[0].keys = {a, b};
  KqbKey only;
  only.y = 4.0f;
  only.scaleX = 2.0f;
  SingleKey(m, 2, only);
  stepsRemaining = 0;
  for (int step = 1; step <= 45; ++step) AdvanceKqbModels(*kqb);
  EXPECT_EQ(45, m.currentFrame);
  StepKqbModels(*kqb, stepsRemaining);
  // Frame 45 lies past the last key, so the span runs from key 1 at frame 30 round to key 0 at
  // frame 60: (45 - 30) / 30 = 0.5, and x is halfway from 60 back to 0.
  EXPECT_EQ(1, m.kqbBones[1].poseKey);
  EXPECT_FLOAT_EQ(0.5f, m.kqbBones[1].poseBlend);
  EXPECT_NEAR(30.0f, m.kqbBones[1].x, EPS);
  EXPECT_FLOAT_EQ(4.0f, m.kqbBones[2].y);
  EXPECT_FLOAT_EQ(2.0f, m.kqbBones[2].scaleX);
  // No keys: the neutral values.
  EXPECT_FLOAT_EQ(1.0f, m.kqbBones[0].scaleY);
  for (int step = 0; step < 15; ++step) AdvanceKqbModels(*kqb);
  EXPECT_EQ(0, m.currentFrame);  // wraps at the motion's length
}

TEST_F(KqbAnimation, CatchUpStepsOnlyCountFrames) {
  KqbModel& m = NewModel(0, 2);
  KqbKey key;
  key.x = 5.0f;
  SingleKey(m, 1, key);
  AddPoint(m, 0.0f, 0.0f, 1, 0, 1.0f);
  stepsRemaining = 2;
  StepKqbModels(*kqb, stepsRemaining);
  // With two steps still to run the bent point keeps its initial zero; the next call, with none
  // left, moves it to 5.
  EXPECT_FLOAT_EQ(0.0f, m.deformedPoints[0].x);
  Bend();
  EXPECT_FLOAT_EQ(5.0f, m.deformedPoints[0].x);
}

TEST_F(KqbAnimation, SettersStoreOnModelsAndRefuseEmptySlots) {
  KqbModel& m = NewModel(3, 2);
  EXPECT_TRUE(SetKqbPosition(*kqb, 3, 100.0f, 50.0f));
  EXPECT_TRUE(SetKqbRotation(*kqb, 3, 45.0f));
  EXPECT_TRUE(SetKqbScale(*kqb, 3, 2.0f, 3.0f));
  SetKqbFrame(*kqb, 3, 12);
  EXPECT_FLOAT_EQ(100.0f, m.kqbPosition.x);
  EXPECT_FLOAT_EQ(45.0f, m.kqbRotation);
  EXPECT_FLOAT_EQ(3.0f, m.kqbScale.y);
  EXPECT_EQ(12, m.currentFrame);
  EXPECT_FALSE(SetKqbPosition(*kqb, 4, 1.0f, 1.0f));
  EXPECT_FALSE(SetKqbRotation(*kqb, 4, 1.0f));
  EXPECT_FALSE(SetKqbScale(*kqb, 40, 1.0f, 1.0f));
  EXPECT_FALSE(KqbSlotInUse(*kqb, 4));
}

}  // namespace
}  // namespace kq
