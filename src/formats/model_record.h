// The in-memory 3D model every loader fills and the animation and drawing code read: geometry,
// groups, texture names, bones with rest pose and keys, motions, sound names and placement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/math_types.h"
#include "formats/record_storage.h"

namespace kq {

constexpr int MAX_FACES = 10000;
constexpr int MAX_VERTICES = 4 * MAX_FACES;
constexpr int MAX_TEXTURES = 128;
constexpr int MAX_GROUPS = 128;
constexpr int MAX_MOTIONS = 100;
constexpr int MAX_BONES = 128;
constexpr int MAX_SOUNDS = 100;
constexpr int MAX_FACE_CORNERS = 4;
// Keys per key list of a record made with full capacity, and key lists per bone.
constexpr int FULL_KEY_CAPACITY = 16;
constexpr int FULL_KEY_LIST_LENGTH = 100;
constexpr int NAME_CAPACITY = 256;

// Version of a new empty record.
constexpr uint32_t NEW_RECORD_VERSION = 2005000;

// Colour on the 0..255 scale.
struct Color4 {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// Texture coordinate; v grows downwards across the image.
struct TexCoord {
  float u = 0.0f;
  float v = 0.0f;
};

// Bone binding of one position: bone1 takes `weight`, bone2 the rest.
struct VertexSkin {
  uint16_t bone1 = 0;
  uint16_t bone2 = 0;
  float weight = 0.0f;
  int32_t autoBind = 0;  // 1: bound to the nearest bone after every load
};

// The four indices are independent: a corner may use normal 7 with position 3.
struct FaceCorner {
  uint16_t vertex = 0;
  uint16_t normal = 0;
  uint16_t color = 0;
  uint16_t uv = 0;
};

struct Face {
  int32_t used = 0;  // 1: live face; anything else is skipped by every pass
  uint8_t cornerCount = 0;
  FaceCorner corners[MAX_FACE_CORNERS];
  int32_t group = 0;
  Vec3 normal;
};

struct TextureEntry {
  int32_t used = 0;  // 1: `name` holds a file to load
  char name[NAME_CAPACITY] = {};
  int32_t width = 0;  // size of the loaded image
  int32_t height = 0;
};

// A material. A new group of a plain record is all zeros; SetGroupDefaults gives the defaults.
struct Group {
  char name[NAME_CAPACITY] = {};
  int32_t textureIndex = 0;   // 0: untextured
  float color[4] = {};        // R, G, B, A, 0..255
  int32_t displayMode = 0;    // 0 hidden, 1 points, 2 wireframe, 3 flat, 4 smooth, 5 curved surface
  uint8_t legacyParam = 0;    // kept, not interpreted
  float uvTransform[4] = {};  // kept, not interpreted (offset u, v, scale u, v)
  int32_t doubleSided = 0;
  int32_t reservedMode = 0;  // kept, not interpreted
  int32_t mirror = 0;        // 1: also drawn mirrored across x = 0
  int32_t specularEnabled = 0;
  int32_t specularColor[3] = {};
};

struct MotionEntry {
  int32_t used = 0;
  uint32_t reserved = 0;  // carried by the data, never read or written
  char name[NAME_CAPACITY] = {};
  int32_t frameCount = 0;
};

// Rest transform of a bone; only `position` (the offset from the parent) is used by playback.
struct BoneRest {
  uint32_t reserved = 0;
  Vec3 position;
  Quaternion rotation;
  Vec3 scale;
};

struct BoneKey {
  int32_t frame = 0;
  Vec3 position;
  Quaternion rotation;
  Vec3 scale;
};

// Keys of one bone in one motion, in ascending frame order. `keys` holds `capacity` entries, of
// which the first `count` are in use; count never exceeds keys.size().
struct MotionKeyList {
  int32_t count = 0;
  std::vector<BoneKey> keys;
  int32_t capacity = 0;
};

// The key lists of one bone, used like a vector of them. A table can stand for `n` copies of one
// shared, never-changed list without holding them: reading sees that list, and the first access
// that could change an entry (any non-const access) makes the table its own copies first. A
// full-capacity record starts that way, so its 12 800 identity lists cost nothing until written.
class KeyListTable {
 public:
  KeyListTable() = default;
  KeyListTable(std::initializer_list<MotionKeyList> lists) : own_(lists) {}
  KeyListTable& operator=(std::initializer_list<MotionKeyList> lists);

  // `count` copies of `list`, which must outlive the table and never change.
  void Share(const MotionKeyList& list, size_t count);
  bool Shared() const { return shared_ != nullptr; }

  size_t size() const { return shared_ != nullptr ? sharedCount_ : own_.size(); }
  bool empty() const { return size() == 0; }
  const MotionKeyList& operator[](size_t i) const { return shared_ != nullptr ? *shared_ : own_[i]; }
  MotionKeyList& operator[](size_t i) { return Own()[i]; }

  // Iteration over a shared table steps through the one list `size()` times.
  class ConstIterator {
   public:
    ConstIterator(const KeyListTable* table, size_t index) : table_(table), index_(index) {}
    const MotionKeyList& operator*() const { return (*table_)[index_]; }
    const MotionKeyList* operator->() const { return &(*table_)[index_]; }
    ConstIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const ConstIterator& other) const { return index_ == other.index_; }
    bool operator!=(const ConstIterator& other) const { return index_ != other.index_; }

   private:
    const KeyListTable* table_;
    size_t index_;
  };
  ConstIterator begin() const { return {this, 0}; }
  ConstIterator end() const { return {this, size()}; }
  std::vector<MotionKeyList>::iterator begin() { return Own().begin(); }
  std::vector<MotionKeyList>::iterator end() { return Own().end(); }

  void resize(size_t count) { Own().resize(count); }
  void assign(size_t count, const MotionKeyList& list);
  void push_back(const MotionKeyList& list) { Own().push_back(list); }
  void clear();

 private:
  std::vector<MotionKeyList>& Own();

  std::vector<MotionKeyList> own_;
  const MotionKeyList* shared_ = nullptr;
  size_t sharedCount_ = 0;
};

struct Bone {
  char name[NAME_CAPACITY] = {};
  int32_t parent = 0;  // 0 for the root and for bones attached to it
  // One list per motion, indexed by motion number; may be empty or shorter than the motion count
  // (files without bone data), so every reader checks keyLists.size().
  KeyListTable keyLists;
  // Current pose, written by motion playback.
  Vec3 keyOffset;
  Vec3 posePosition;
  Quaternion poseRotation;
  Vec3 poseScale;
  int32_t poseKey = 0;
  float poseBlend = 0.0f;
};

// Geometry arrays are allocated once per load: exactly to the counts of a KQP file, or to
// MAX_VERTICES / MAX_FACES for a full-capacity record. A count never exceeds its array's size.
struct ModelRecord {
  uint32_t version = 0;
  char fileName[NAME_CAPACITY] = {};
  uint16_t vertexCount = 0;
  uint16_t normalCount = 0;
  uint16_t colorCount = 0;
  uint16_t uvCount = 0;
  RecordArray<Vec3> positions;
  RecordArray<Vec3> normals;
  RecordArray<Color4> colors;
  RecordArray<TexCoord> uvs;
  RecordArray<VertexSkin> skin;  // one per position
  int32_t faceCount = 0;
  RecordArray<Face> faces;
  int32_t textureCount = 0;
  TextureEntry textures[MAX_TEXTURES];  // entry 0 is never drawn (index 0 means untextured)
  int32_t groupCount = 0;
  Group groups[MAX_GROUPS];
  float modelColor[4] = {};  // multiplied into every diffuse colour
  int32_t motionCount = 0;
  MotionEntry motions[MAX_MOTIONS];
  int32_t keyListLength = 0;  // key lists allocated per bone
  int32_t soundCount = 0;
  char soundNames[MAX_SOUNDS][NAME_CAPACITY] = {};  // entry 0 means no sound
  int32_t lightingEnabled = 0;
  int32_t useVertexColors = 0;  // 1: diffuse from `colors` per corner; 0: from the group
  int32_t outlineEnabled = 0;
  float outlineWidth = 0.0f;
  int32_t boneCount = 0;
  BoneRest boneRest[MAX_BONES];
  Bone bones[MAX_BONES];
  int32_t sceneRole = 0;  // set by the movie; 20 and 21 cast ground shadows
  int32_t slotIndex = 0;
  uint8_t inUse = 0;
  int32_t drawMode = 0;         // deformation/draw path 0..3
  int32_t drawModeChanged = 0;  // set with drawMode; cleared when the buffers are rebuilt
  int32_t animated = 0;         // 1: drawn from deformedPositions and vertexNormals
  Vec3 boneCenters[MAX_BONES];
  int32_t boneCenterCounts[MAX_BONES] = {};
  RecordArray<Vec3> deformedPositions;  // one per position
  RecordArray<Vec3> vertexNormals;      // one per position
  int32_t fillMode = 0;                 // 0 points, 1 wireframe, 2 solid
  int32_t currentFrame = 0;
  float frameAccumulator = 0.0f;
  int32_t currentMotion = 0;
  Vec3 position;
  Vec3 rotation;  // degrees: about Y by [0], about X by [1], about Z by -[2]
  Vec3 scale;
};

enum class RecordMode : uint8_t { Plain, FullCapacity };

// A new record with the defaults of its mode, or null when memory runs out.
std::unique_ptr<ModelRecord> CreateModelRecord(RecordMode mode);

// The defaults of a group: named "グループ %d", grey, smooth shaded.
void SetGroupDefaults(Group& group, int index);

}  // namespace kq
