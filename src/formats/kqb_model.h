// The flat bone model (KQB) in memory and the table of 32 KQB slots with their bone matrices (their
// device textures are render's KqbTextureTable).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math_types.h"

namespace kq {

constexpr int MAX_KQB_SLOTS = 32;
constexpr int MAX_KQB_TEXTURES = 128;
constexpr int MAX_KQB_GROUPS = 128;
constexpr int MAX_KQB_BONES = 128;
constexpr int MAX_KQB_MOTIONS = 100;
constexpr int MAX_KQB_SOUNDS = 100;
// A stored face has at most three corners; ReadFaces consumes further ones from the file without
// keeping them.
constexpr int MAX_KQB_CORNERS = 3;
constexpr int KQB_NAME_BYTES = 256;

// The two versions ReadKqb builds a model for, both read with one layout.
constexpr uint32_t KQB_V2004000 = 2004000;
constexpr uint32_t KQB_V2004020 = 2004020;

struct KqbPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct KqbColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

struct KqbSkin {
  uint16_t bone1 = 0;
  uint16_t bone2 = 0;
  float weight = 0.0f;  // weight of bone1
  int32_t autoBind = 0;
};

struct KqbCorner {
  uint16_t point = 0;
  uint16_t color = 0;
  uint16_t uv = 0;
  uint16_t unused = 0;
};

// The reader clamps cornerCount to 0..3, so it can bound a loop over corners even when the file's
// byte is larger.
struct KqbFace {
  int32_t used = 0;
  uint8_t cornerCount = 0;
  KqbCorner corners[MAX_KQB_CORNERS];
  int32_t group = 0;
};

// The file carries only the flag and the name; width and height are still 0 after reading.
struct KqbTextureEntry {
  int32_t used = 0;
  char name[KQB_NAME_BYTES] = {};
  int32_t width = 0;
  int32_t height = 0;
};

struct KqbGroup {
  char name[KQB_NAME_BYTES] = {};
  int32_t textureIndex = 0;  // 0: untextured
  float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
  int32_t displayMode = 1;
  uint8_t legacyParam = 0;
  float uvTransform[4] = {};
};

struct KqbMotionEntry {
  int32_t used = 0;
  char name[KQB_NAME_BYTES] = {};
  int32_t frameCount = 60;
};

struct KqbKey {
  int32_t frame = 0;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;  // degrees
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};
// ReadBone divides the bytes left by this size to limit a key count, so it must equal one integer
// and five floats as stored: 4 + 5 * 4 = 24.
static_assert(sizeof(KqbKey) == 24);

// May be empty: a stored count of 0 leaves no key, and unlike KqaAnimation a new model adds no
// default one.
struct KqbKeyList {
  std::vector<KqbKey> keys;
};

struct KqbBone {
  char name[KQB_NAME_BYTES] = {};
  int32_t parent = 0;
  // Empty in a new record; ReadBody sizes it for the bones it keeps before any key is read.
  std::vector<KqbKeyList> keyLists;  // one per motion (keyListLength entries)
  // Current interpolated values.
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int32_t poseKey = 0;
  float poseBlend = 0.0f;
};

// The rest values stay apart from the current ones in KqbBone; kqbBoneRest[b] belongs to
// kqbBones[b].
struct KqbBoneRest {
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;  // degrees
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// The fixed tables of textures, groups, motions and sounds alone exceed 120 KB, so create it on
// the heap, as ReadKqb does.
struct KqbModel {
  // A new record: "新規.KQB", one motion "モーション名", two bones, the sound "なし".
  KqbModel();

  uint32_t version = 0;
  char fileName[KQB_NAME_BYTES] = {};
  std::vector<KqbPoint> kqbPoints;  // the vertex count is kqbPoints.size()
  std::vector<KqbColor> kqbColors;
  std::vector<KqbPoint> kqbUvs;
  std::vector<KqbSkin> kqbSkin;  // one per point
  int32_t kqbFaceCount = 0;
  std::vector<KqbFace> kqbFaces;
  int32_t textureCount = 0;
  KqbTextureEntry textures[MAX_KQB_TEXTURES];
  int32_t kqbGroupCount = 0;
  KqbGroup kqbGroups[MAX_KQB_GROUPS];
  float modelColor[4] = {255.0f, 255.0f, 255.0f, 255.0f};
  int32_t kqbMotionCount = 1;
  KqbMotionEntry kqbMotions[MAX_KQB_MOTIONS];
  int32_t keyListLength = 0;
  // The KQB reader fills no sounds, so a model read from a file still has the one default name.
  int32_t soundCount = 1;
  char soundNames[MAX_KQB_SOUNDS][KQB_NAME_BYTES] = {};
  int32_t lightingEnabled = 1;
  int32_t useVertexColors = 0;
  int32_t outlineEnabled = 0;
  float outlineWidth = 1.0f;
  int32_t kqbBoneCount = 2;
  KqbBone kqbBones[MAX_KQB_BONES];
  KqbBoneRest kqbBoneRest[MAX_KQB_BONES];
  // ReadBody starts it as a copy of kqbPoints, the undeformed shape.
  std::vector<KqbPoint> deformedPoints;  // one per point
  int32_t fillMode = 2;
  int32_t currentFrame = 0;
  float frameAccumulator = 0.0f;
  int32_t currentMotion = 0;
  KqbPoint kqbPosition;
  float kqbRotation = 0.0f;
  KqbPoint kqbScale{1.0f, 1.0f};

  int VertexCount() const { return static_cast<int>(kqbPoints.size()); }
};

struct KqbSlot {
  std::unique_ptr<KqbModel> model;
  int32_t active = 0;
  Matrix4 kqbRestMatrices[MAX_KQB_BONES];
  Matrix4 kqbPoseMatrices[MAX_KQB_BONES];
};

struct KqbSlotTable {
  KqbSlot slots[MAX_KQB_SLOTS];
};

}  // namespace kq
