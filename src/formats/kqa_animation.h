// The in-memory 2D animation: images, a small tree of parts with keyed motions, and the playback
// state the per-step evaluation keeps in it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kq {

constexpr int MAX_KQA_IMAGES = 32;
constexpr int MAX_KQA_PARTS = 8;    // part 0 (the root) and seven visible parts
constexpr int KQA_PART_TABLE = 33;  // parents, names and matrices are kept for 33 parts
constexpr int MAX_KQA_MOTIONS = 100;
constexpr int KQA_KEY_LIST_CAPACITY = 8;  // room made for each key list at creation
constexpr int KQA_NAME_BYTES = 256;

constexpr int32_t KQA_V2003000 = 2003000;
constexpr int32_t KQA_V2004000 = 2004000;
constexpr int32_t KQA_V2004050 = 2004050;

// One key, 48 bytes, the same in memory and in the file.
struct KqaKey {
  int32_t frame = 0;
  int32_t visible = 1;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;  // degrees
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int32_t image = 0;
  int32_t r = 255;
  int32_t g = 255;
  int32_t b = 255;
  int32_t a = 255;
};
static_assert(sizeof(KqaKey) == 48);

// The keys of one part in one motion, in ascending frame order.
struct KqaKeyList {
  std::vector<KqaKey> keys;
};

// What a part shows now (written by the per-step evaluation).
struct KqaPartValues {
  int32_t visible = 0;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int32_t image = 0;
  int32_t r = 255;
  int32_t g = 255;
  int32_t b = 255;
  int32_t a = 255;
};

struct KqaPart {
  KqaPartValues current;
  std::array<KqaKeyList, MAX_KQA_MOTIONS> keyLists;  // one per motion
  int32_t poseKey = 0;
  float poseBlend = 0.0f;
};

struct KqaMotion {
  int32_t used = 0;
  char name[KQA_NAME_BYTES] = {};
  int32_t frameCount = 60;
};

struct KqaAnimation {
  // A default animation: two parts, motion 0 "モーション名" of 60 frames, every key list holding
  // one default key.
  KqaAnimation();

  int32_t version = KQA_V2004050;
  int32_t imageCount = 0;
  char imageNames[MAX_KQA_IMAGES][KQA_NAME_BYTES] = {};
  int32_t anchorX[MAX_KQA_IMAGES] = {};
  int32_t anchorY[MAX_KQA_IMAGES] = {};
  int32_t partCount = 2;
  int32_t partParents[KQA_PART_TABLE] = {};
  char partNames[KQA_PART_TABLE][KQA_NAME_BYTES] = {};
  int32_t motionCount = 1;
  KqaMotion motions[MAX_KQA_MOTIONS];
  KqaPart parts[MAX_KQA_PARTS];
  int32_t playing = 0;
  char filePath[KQA_NAME_BYTES] = {};
  int32_t currentFrame = 0;
  float frameAccumulator = 0.0f;
  int32_t currentMotion = 0;
  float kqaPositionX = 0.0f;
  float kqaPositionY = 0.0f;
};

}  // namespace kq
