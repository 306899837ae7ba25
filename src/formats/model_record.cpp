// Creation of model records in their two allocation modes, with every default.
#include "formats/model_record.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

#include "base/cp932.h"
#include "base/fixed_text.h"

namespace kq {
namespace {

constexpr const char* NEW_RECORD_NAME = "新規.KQP";
constexpr const char* NEW_MOTION_NAME = "モーション名";
constexpr const char* NO_SOUND_NAME = "なし";
constexpr const char* ROOT_BONE_NAME = "親ボーン";
constexpr const char* BONE_NAME = "ボーン";
constexpr const char* GROUP_NAME_PREFIX = "グループ ";  // followed by the group index
constexpr int32_t DEFAULT_FRAME_COUNT = 60;

// Names in a record are cp932 bytes, like the names read from files.
struct DefaultNames {
  std::string newRecord = Utf8ToCp932(NEW_RECORD_NAME);
  std::string newMotion = Utf8ToCp932(NEW_MOTION_NAME);
  std::string noSound = Utf8ToCp932(NO_SOUND_NAME);
  std::string rootBone = Utf8ToCp932(ROOT_BONE_NAME);
  std::string bone = Utf8ToCp932(BONE_NAME);
  std::string groupPrefix = Utf8ToCp932(GROUP_NAME_PREFIX);
};

const DefaultNames& Names() {
  static const DefaultNames names;
  return names;
}

// Header, motion table, sounds, flags and placement: what both modes set.
void SetPlainDefaults(ModelRecord& record) {
  record.version = NEW_RECORD_VERSION;
  CopyToField(record.fileName, Names().newRecord);
  for (float& channel : record.modelColor) channel = 255.0f;
  record.motionCount = 1;
  record.motions[0].used = 1;
  CopyToField(record.motions[0].name, Names().newMotion);
  for (MotionEntry& motion : record.motions) motion.frameCount = DEFAULT_FRAME_COUNT;
  record.soundCount = 1;
  CopyToField(record.soundNames[0], Names().noSound);
  record.lightingEnabled = 1;
  record.useVertexColors = 0;
  record.outlineEnabled = 0;
  record.outlineWidth = 1.0f;
  record.boneCount = 2;
  record.inUse = 1;
  record.fillMode = 2;
  record.scale = {1.0f, 1.0f, 1.0f};
}

BoneKey IdentityKey() {
  BoneKey key;
  key.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  key.scale = {1.0f, 1.0f, 1.0f};
  return key;
}

// The one list every bone of a full-capacity record starts with, FULL_KEY_LIST_LENGTH times.
const MotionKeyList& FullCapacityKeyList() {
  static const MotionKeyList list = [] {
    MotionKeyList made;
    made.count = 1;
    made.capacity = FULL_KEY_CAPACITY;
    made.keys.assign(FULL_KEY_CAPACITY, IdentityKey());
    return made;
  }();
  return list;
}

Group MakeDefaultGroup(int index) {
  Group group;
  CopyToField(group.name, Names().groupPrefix + std::to_string(index));
  group.textureIndex = 0;
  group.color[0] = group.color[1] = group.color[2] = 200.0f;
  group.color[3] = 255.0f;
  group.displayMode = 4;
  group.legacyParam = 0;
  group.uvTransform[0] = group.uvTransform[1] = 0.0f;
  group.uvTransform[2] = group.uvTransform[3] = 1.0f;
  group.doubleSided = 0;
  group.reservedMode = 4;
  group.mirror = 0;
  group.specularEnabled = 0;
  group.specularColor[0] = group.specularColor[1] = group.specularColor[2] = 64;
  return group;
}

// The defaults of the groups a record holds, made once: their names need formatting.
struct DefaultGroups {
  DefaultGroups() {
    for (int g = 0; g < MAX_GROUPS; ++g) groups[g] = MakeDefaultGroup(g);
  }
  Group groups[MAX_GROUPS];
};

const DefaultGroups& TheDefaultGroups() {
  static const DefaultGroups defaults;
  return defaults;
}

// Every array at its full size in one prefilled block: zeros everywhere except the skins, which
// are bound automatically. Arrays the block could not hold are zeroed storage, written here.
void SetFullCapacityArrays(ModelRecord& record) {
  constexpr size_t V = MAX_VERTICES;
  const PrefilledPiece pieces[] = {
      {V * sizeof(Vec3), BlockContents::Zeros},           {V * sizeof(Vec3), BlockContents::Zeros},
      {V * sizeof(Color4), BlockContents::Zeros},         {V * sizeof(TexCoord), BlockContents::Zeros},
      {V * sizeof(VertexSkin), BlockContents::SkinBound}, {V * sizeof(Vec3), BlockContents::Zeros},
      {V * sizeof(Vec3), BlockContents::Zeros},           {MAX_FACES * sizeof(Face), BlockContents::Zeros}};
  VertexSkin bound;
  bound.autoBind = 1;
  {
    PrefilledBlock block(pieces);
    record.positions.resize(V);
    record.normals.resize(V);
    record.colors.resize(V);
    record.uvs.resize(V);
    record.skin.resize(V);
    record.deformedPositions.resize(V);
    record.vertexNormals.resize(V);
    record.faces.resize(MAX_FACES);
    if (!block.Taken(4)) std::fill(record.skin.begin(), record.skin.end(), bound);
  }
}

// Everything of a full-capacity record but its arrays.
void SetFullCapacityFields(ModelRecord& record) {
  record.textureCount = 1;
  record.groupCount = 1;
  std::copy(std::begin(TheDefaultGroups().groups), std::end(TheDefaultGroups().groups), record.groups);
  record.keyListLength = FULL_KEY_LIST_LENGTH;
  const MotionKeyList& list = FullCapacityKeyList();
  const DefaultNames& names = Names();
  for (int b = 0; b < MAX_BONES; ++b) {
    Bone& bone = record.bones[b];
    CopyToField(bone.name, b == 0 ? names.rootBone : names.bone);
    bone.parent = 0;
    bone.keyLists.Share(list, FULL_KEY_LIST_LENGTH);
    BoneRest& rest = record.boneRest[b];
    rest.position = {};
    rest.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    rest.scale = {1.0f, 1.0f, 1.0f};
  }
}

// The fields of a new full-capacity record, made once: a new record is a copy of them, one pass
// over its memory instead of zeroing it and then writing the defaults over the zeros.
struct FullCapacityFieldsHolder {
  FullCapacityFieldsHolder() {
    SetPlainDefaults(record);
    SetFullCapacityFields(record);
  }
  ModelRecord record;
};

const ModelRecord& FullCapacityFields() {
  static const FullCapacityFieldsHolder fields;
  return fields.record;
}

}  // namespace

void SetGroupDefaults(Group& group, int index) {
  if (index >= 0 && index < MAX_GROUPS) {
    group = TheDefaultGroups().groups[index];
  } else {
    group = MakeDefaultGroup(index);
  }
}

KeyListTable& KeyListTable::operator=(std::initializer_list<MotionKeyList> lists) {
  shared_ = nullptr;
  sharedCount_ = 0;
  own_.assign(lists);
  return *this;
}

void KeyListTable::Share(const MotionKeyList& list, size_t count) {
  own_.clear();
  shared_ = &list;
  sharedCount_ = count;
}

void KeyListTable::assign(size_t count, const MotionKeyList& list) {
  // `list` may be an entry of this very table.
  const MotionKeyList copy = list;
  shared_ = nullptr;
  sharedCount_ = 0;
  own_.assign(count, copy);
}

void KeyListTable::clear() {
  shared_ = nullptr;
  sharedCount_ = 0;
  own_.clear();
}

std::vector<MotionKeyList>& KeyListTable::Own() {
  if (shared_ != nullptr) {
    own_.assign(sharedCount_, *shared_);
    shared_ = nullptr;
    sharedCount_ = 0;
  }
  return own_;
}

std::unique_ptr<ModelRecord> CreateModelRecord(RecordMode mode) {
  // Running out of memory leaves the slot empty rather than ending the player.
  try {
    if (mode == RecordMode::FullCapacity) {
      std::unique_ptr<ModelRecord> record(new ModelRecord(FullCapacityFields()));
      SetFullCapacityArrays(*record);
      return record;
    }
    // Default-initialised, not value-initialised: every member has its initialiser, and value
    // initialisation would zero the whole record once more before running them.
    std::unique_ptr<ModelRecord> record(new ModelRecord);
    SetPlainDefaults(*record);
    return record;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace kq
