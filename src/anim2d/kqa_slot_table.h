// The table of eight 2D-animation slots: each slot's animation, its image entries with their
// textures, and the part matrices the drawing pass builds.
#pragma once

#include <cstdint>
#include <memory>

#include "base/device_handle.h"
#include "base/math_types.h"
#include "formats/kqa_animation.h"

namespace kq {

constexpr int MAX_KQA_SLOTS = 8;

struct KqaImageEntry {
  char name[KQA_NAME_BYTES] = {};
  int32_t width = 0;
  int32_t height = 0;
};

struct KqaSlot {
  std::unique_ptr<KqaAnimation> animation;
  int32_t active = 0;
  KqaImageEntry images[MAX_KQA_IMAGES];
  DeviceHandle textures[MAX_KQA_IMAGES] = {};
  bool imageZeroLoaded = false;  // an image 0 was ever loaded into this slot
  Matrix4 localMatrices[KQA_PART_TABLE];
  Matrix4 chainedMatrices[KQA_PART_TABLE];
};

struct KqaSlotTable {
  KqaSlot slots[MAX_KQA_SLOTS];
};

}  // namespace kq
