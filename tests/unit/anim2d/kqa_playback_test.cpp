// 2D-animation playback: frame advance, parts shown and hidden by key, splined values with
// clamped colours, the part matrices chained through the parents, and the inactive and hidden slots.
#include "anim2d/kqa_playback.h"

#include <gtest/gtest.h>

#include "anim2d/kqa_slots.h"
#include <memory>

#include "anim2d/kqa_slot_table.h"
#include "base/matrix_math.h"

namespace kq {
namespace {

class KqaPlayback : public ::testing::Test {
 protected:
  KqaPlayback() {
    ResetKqaSlot(*kqa, 0);
    animation = KqaAnimationOf(*kqa, 0);
    animation->playing = 1;
  }
  std::vector<KqaKey>& Keys(int part) { return animation->parts[part].keyLists[0].keys; }
  void Step() {
    StepKqaAnimations(*kqa);
    UpdateKqaAnimations(*kqa);
  }
  const KqaPartValues& Part(int p) { return animation->parts[p].current; }

  std::unique_ptr<KqaSlotTable> kqa = std::make_unique<KqaSlotTable>();
  KqaAnimation* animation = nullptr;
};

TEST_F(KqaPlayback, KeyedVisibilityShowsFramesBeforeTheHidingKey) {
  KqaKey shown;
  KqaKey hidden;
  hidden.frame = 30;
  hidden.visible = 0;
  Keys(1) = {shown, hidden};
  // The first step moves frame 0 to 1; evaluate frame 0 first by hand.
  UpdateKqaAnimations(*kqa);
  EXPECT_EQ(1, Part(1).visible);
  for (int frame = 1; frame < 120; ++frame) {
    Step();
    ASSERT_EQ(frame % 60, animation->currentFrame);
    EXPECT_EQ(frame % 60 < 30 ? 1 : 0, Part(1).visible) << frame;
  }
}

TEST_F(KqaPlayback, ValuesAreSplinedAndImagesSwitchAtTheKey) {
  KqaKey a;
  KqaKey b;
  b.frame = 30;
  b.x = 100.0f;
  b.rotation = 90.0f;
  b.scaleX = 3.0f;
  b.image = 2;
  Keys(1) = {a, b};
  animation->currentFrame = 15;
  UpdateKqaAnimations(*kqa);
  EXPECT_EQ(0, animation->parts[1].poseKey);
  EXPECT_FLOAT_EQ(0.5f, animation->parts[1].poseBlend);
  // Two keys: prev = next2 = the other key, so the spline gives the midpoint at t = 0.5.
  EXPECT_FLOAT_EQ(50.0f, Part(1).x);
  EXPECT_FLOAT_EQ(45.0f, Part(1).rotation);
  EXPECT_FLOAT_EQ(2.0f, Part(1).scaleX);
  EXPECT_EQ(0, Part(1).image);
  animation->currentFrame = 45;  // wrap segment from key 1 back to key 0
  UpdateKqaAnimations(*kqa);
  EXPECT_EQ(1, animation->parts[1].poseKey);
  EXPECT_EQ(2, Part(1).image);
}

TEST_F(KqaPlayback, OvershootingColoursAreClampedAndTruncated) {
  // Red 0, 255, 255, 0 at frames 0, 10, 20, 30: the spline rises above 255 between the two 255
  // keys and dips below 0 between the last key and the first.
  const int32_t red[4] = {0, 255, 255, 0};
  KqaKey k[4];
  for (int i = 0; i < 4; ++i) {
    k[i].frame = i * 10;
    k[i].r = red[i];
  }
  Keys(1) = {k[0], k[1], k[2], k[3]};
  struct Case {
    int key;
    float t;
    int32_t r;
  } cases[] = {
      {1, 0.5f, 255},  // raw 286.9
      {3, 0.5f, 0},    // raw -31.9
      {0, 0.5f, 127},  // raw 127.5, truncated
  };
  for (const Case& c : cases) {
    EvaluateKqaPart(*kqa, 0, 1, c.key, c.t);
    EXPECT_EQ(c.r, Part(1).r) << c.key;
  }
  for (int frame = 0; frame < 60; ++frame) {
    animation->currentFrame = frame;
    UpdateKqaAnimations(*kqa);
    EXPECT_GE(Part(1).r, 0) << frame;
    EXPECT_LE(Part(1).r, 255) << frame;
  }
}

TEST_F(KqaPlayback, EmptyAndSingleKeyLists) {
  Keys(1).clear();
  KqaKey only;
  only.x = 7.0f;
  only.a = 128;
  only.visible = 1;
  Keys(2) = {only};
  animation->partCount = 3;
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(0, Part(1).visible);
  EXPECT_FLOAT_EQ(1.0f, Part(1).scaleX);
  EXPECT_EQ(255, Part(1).r);
  EXPECT_FLOAT_EQ(7.0f, Part(2).x);
  EXPECT_EQ(128, Part(2).a);
}

TEST_F(KqaPlayback, HiddenAnimationsKeepCountingInactiveSlotsDoNot) {
  HideAllKqa(*kqa);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(3, animation->currentFrame);
  kqa->slots[0].active = 0;
  Step();
  EXPECT_EQ(3, animation->currentFrame);
}

TEST_F(KqaPlayback, ZeroLengthMotionStaysAtFrameZero) {
  animation->motions[0].frameCount = 0;
  KqaKey a;
  KqaKey b;
  b.frame = 0;
  Keys(1) = {a, b};
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(0, animation->currentFrame);
  EXPECT_FLOAT_EQ(0.0f, animation->parts[1].poseBlend);
}

TEST_F(KqaPlayback, TheStepChainsThePartMatricesThroughTheParents) {
  animation->partCount = 3;
  animation->partParents[2] = 1;
  KqaKey parent;
  parent.x = 10.0f;
  parent.y = 20.0f;
  KqaKey child;
  child.x = 1.0f;
  child.y = 2.0f;
  Keys(1) = {parent};
  Keys(2) = {child};
  KqaSlot& slot = kqa->slots[0];
  const struct {
    bool imageZero;  // without an image 0 ever loaded, every part stays where it is
    Vec3 parentOrigin;
    Vec3 childOrigin;
  } cases[] = {{true, {10, 20, 0}, {11, 22, 0}}, {false, {0, 0, 0}, {0, 0, 0}}};
  for (const auto& c : cases) {
    slot.imageZeroLoaded = c.imageZero;
    UpdateKqaAnimations(*kqa);
    const Vec3 p = TransformPoint({0, 0, 0}, slot.chainedMatrices[1]);
    const Vec3 q = TransformPoint({0, 0, 0}, slot.chainedMatrices[2]);
    EXPECT_FLOAT_EQ(c.parentOrigin.x, p.x) << c.imageZero;
    EXPECT_FLOAT_EQ(c.parentOrigin.y, p.y) << c.imageZero;
    EXPECT_FLOAT_EQ(c.childOrigin.x, q.x) << c.imageZero;
    EXPECT_FLOAT_EQ(c.childOrigin.y, q.y) << c.imageZero;
  }
}

}  // namespace
}  // namespace kq
