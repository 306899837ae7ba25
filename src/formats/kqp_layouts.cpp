// KQP field layouts, version by version. Counts are trusted only up to the record's tables: items
// beyond a table are still read (so the fields after them stay in place) and dropped.
#include "formats/kqp_layouts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cp932.h"
#include "base/fixed_text.h"
#include "formats/kqp_input.h"

namespace kq {
namespace {

constexpr size_t KEY_BYTES = 44;  // frame, position, rotation, scale
constexpr size_t LEGACY_BONE_KEY_BYTES = 36;
constexpr int LEGACY_KEY_CAPACITY = 16;
constexpr int LEGACY_KEY_LIST_LENGTH = 100;

enum class SkinLayout : uint8_t { None, Short, Full };
enum class GroupLayout : uint8_t { Oldest, SidedFirst, Coloured, Current };

struct Reader {
  KqpInput in;
  ModelRecord& record;
  KqpLayoutResult result;
};

int32_t NonNegative(int32_t count) { return count > 0 ? count : 0; }

// Tag, version and the ignored words that follow it.
void ReadHeader(Reader& r, int ignoredWords) {
  r.in.Skip(3);
  r.in.U32(r.record.version);
  for (int i = 0; i < ignoredWords; ++i) r.in.Skip(4);
}

// A new zeroed array of `count` entries (the record allocator zeroes; resizing a new array writes
// nothing more).
template <class T>
void MakeZeroed(RecordArray<T>& array, size_t count) {
  RecordArray<T>().swap(array);
  array.resize(count);
}

// A new array of `count` entries left as the heap gives it: its reader writes every entry, copying
// the file's array or zeroing it before reading field by field (ZeroAll).
template <class T>
void MakeUnfilled(RecordArray<T>& array, size_t count) {
  RecordArray<T>().swap(array);
  UnzeroedBlocks unzeroed;
  array.resize(count);
}

template <class T>
void ZeroAll(RecordArray<T>& array) {
  if (!array.empty()) std::memset(static_cast<void*>(array.data()), 0, array.size() * sizeof(T));
}

// The four counts, with every per-vertex array made to its count.
void ReadCounts(Reader& r) {
  ModelRecord& m = r.record;
  uint16_t counts[4] = {};
  for (uint16_t& count : counts) r.in.U16(count);
  m.vertexCount = counts[0];
  m.normalCount = counts[1];
  m.colorCount = counts[2];
  m.uvCount = counts[3];
  // Geometry and skin are read right after the counts, which fill them whole.
  MakeUnfilled(m.positions, m.vertexCount);
  MakeUnfilled(m.normals, m.normalCount);
  MakeUnfilled(m.colors, m.colorCount);
  MakeUnfilled(m.uvs, m.uvCount);
  MakeUnfilled(m.skin, m.vertexCount);
  MakeZeroed(m.deformedPositions, m.vertexCount);
  MakeZeroed(m.vertexNormals, m.vertexCount);
}

// Arrays whose entries are the file's fields back to back (little-endian floats and integers, no
// padding) are copied whole when the file holds them all.
static_assert(sizeof(Vec3) == 12 && sizeof(Color4) == 16 && sizeof(TexCoord) == 8 && sizeof(VertexSkin) == 12);

template <class T>
bool ReadWhole(Reader& r, RecordArray<T>& array) {
  if (array.empty()) return r.in.Ok();
  return r.in.Bytes(array.data(), array.size() * sizeof(T));
}

void ReadGeometry(Reader& r) {
  ModelRecord& m = r.record;
  if (!ReadWhole(r, m.positions)) {
    ZeroAll(m.positions);
    for (size_t i = 0; i < m.positions.size() && r.in.Ok(); ++i) r.in.Vector(m.positions[i]);
  }
  if (!ReadWhole(r, m.normals)) {
    ZeroAll(m.normals);
    for (size_t i = 0; i < m.normals.size() && r.in.Ok(); ++i) r.in.Vector(m.normals[i]);
  }
  if (!ReadWhole(r, m.colors)) {
    ZeroAll(m.colors);
    for (size_t i = 0; i < m.colors.size() && r.in.Ok(); ++i) {
      Color4& c = m.colors[i];
      r.in.F32(c.r);
      r.in.F32(c.g);
      r.in.F32(c.b);
      r.in.F32(c.a);
    }
  }
  if (!ReadWhole(r, m.uvs)) {
    ZeroAll(m.uvs);
    for (size_t i = 0; i < m.uvs.size() && r.in.Ok(); ++i) {
      r.in.F32(m.uvs[i].u);
      r.in.F32(m.uvs[i].v);
    }
  }
}

void ReadSkin(Reader& r, SkinLayout layout) {
  if (layout == SkinLayout::Full && ReadWhole(r, r.record.skin)) return;
  ZeroAll(r.record.skin);
  for (VertexSkin& skin : r.record.skin) {
    if (layout == SkinLayout::None) {
      skin = VertexSkin{0, 0, 1.0f, 0};
      continue;
    }
    if (!r.in.Ok()) return;
    r.in.U16(skin.bone1);
    r.in.U16(skin.bone2);
    r.in.F32(skin.weight);
    if (layout == SkinLayout::Full) r.in.I32(skin.autoBind);
  }
}

// One face field by field, for the end of a cut file: what is read before the cut stays.
void ReadFaceFields(Reader& r, Face& face) {
  uint8_t corners = 0;
  r.in.I32(face.used);
  r.in.U8(corners);
  for (int c = 0; c < corners; ++c) {
    FaceCorner ignored;
    FaceCorner& corner = c < MAX_FACE_CORNERS ? face.corners[c] : ignored;
    r.in.U16(corner.vertex);
    r.in.U16(corner.normal);
    r.in.U16(corner.color);
    r.in.U16(corner.uv);
  }
  face.cornerCount = std::min<uint8_t>(corners, MAX_FACE_CORNERS);
  if (corners > MAX_FACE_CORNERS) r.result.oversizedFaces += 1;
  r.in.I32(face.group);
}

// Faces of more than four corners keep their first four; all corners are read. A face the bytes
// hold whole is decoded in place; every entry is written, faces past a cut as zeros.
void ReadFaces(Reader& r) {
  ModelRecord& m = r.record;
  uint16_t count = 0;
  r.in.U16(count);
  m.faceCount = count;
  MakeUnfilled(m.faces, count);
  constexpr size_t FACE_HEAD = 5;  // used, corner count
  constexpr size_t CORNER_BYTES = 8;
  static_assert(sizeof(FaceCorner) == CORNER_BYTES);
  size_t f = 0;
  if (r.in.Ok()) {
    // The faces held whole, straight from the bytes; the input then skips them in one step.
    const uint8_t* const start = r.in.Here();
    const uint8_t* at = start;
    const uint8_t* const end = start + r.in.Remaining();
    for (; f < m.faces.size(); ++f) {
      const auto left = static_cast<size_t>(end - at);
      if (left < FACE_HEAD) break;
      const size_t corners = at[4];
      const size_t bytes = FACE_HEAD + corners * CORNER_BYTES + 4;
      if (left < bytes) break;
      Face face;
      std::memcpy(&face.used, at, 4);
      const size_t kept = std::min<size_t>(corners, MAX_FACE_CORNERS);
      if (kept == MAX_FACE_CORNERS) {
        std::memcpy(face.corners, at + FACE_HEAD, sizeof face.corners);  // the usual quad, copied as one
      } else {
        std::memcpy(face.corners, at + FACE_HEAD, kept * CORNER_BYTES);
      }
      face.cornerCount = static_cast<uint8_t>(kept);
      if (corners > MAX_FACE_CORNERS) r.result.oversizedFaces += 1;
      std::memcpy(&face.group, at + FACE_HEAD + corners * CORNER_BYTES, 4);
      m.faces[f] = face;
      at += bytes;
    }
    r.in.Skip(static_cast<size_t>(at - start));
  }
  // A face cut short: field by field up to the cut.
  for (; f < m.faces.size() && r.in.Ok(); ++f) {
    Face face;
    ReadFaceFields(r, face);
    m.faces[f] = face;
  }
  if (f < m.faces.size()) std::memset(static_cast<void*>(m.faces.data() + f), 0, (m.faces.size() - f) * sizeof(Face));
}

void ReadTextures(Reader& r) {
  uint16_t count = 0;
  r.in.U16(count);
  r.record.textureCount = std::min<int32_t>(count, MAX_TEXTURES);
  for (int i = 0; i < count && r.in.Ok(); ++i) {
    TextureEntry dropped;
    TextureEntry& entry = i < MAX_TEXTURES ? r.record.textures[i] : dropped;
    r.in.I32(entry.used);
    if (entry.used == 1) r.in.String(entry.name, sizeof entry.name);
  }
}

void ReadGroup(Reader& r, Group& g, GroupLayout layout) {
  KqpInput& in = r.in;
  switch (layout) {
    case GroupLayout::Oldest:
      in.String(g.name, sizeof g.name);
      in.I32(g.textureIndex);
      in.U8(g.legacyParam);
      in.Floats(g.uvTransform, 4);
      break;
    case GroupLayout::SidedFirst:
      in.I32(g.doubleSided);
      in.String(g.name, sizeof g.name);
      in.I32(g.textureIndex);
      in.U8(g.legacyParam);
      in.Floats(g.uvTransform, 4);
      break;
    case GroupLayout::Coloured:
      in.String(g.name, sizeof g.name);
      in.I32(g.textureIndex);
      in.Floats(g.color, 4);
      in.I32(g.displayMode);
      in.U8(g.legacyParam);
      in.Floats(g.uvTransform, 4);
      in.I32(g.reservedMode);
      in.I32(g.mirror);
      in.I32(g.doubleSided);
      break;
    case GroupLayout::Current:
      in.String(g.name, sizeof g.name);
      in.I32(g.textureIndex);
      in.Floats(g.color, 4);
      in.I32(g.displayMode);
      in.U8(g.legacyParam);
      in.Floats(g.uvTransform, 4);
      in.I32(g.doubleSided);
      in.I32(g.reservedMode);
      in.I32(g.mirror);
      in.I32(g.specularEnabled);
      for (int32_t& channel : g.specularColor) in.I32(channel);
      break;
  }
}

void ReadGroups(Reader& r, GroupLayout layout) {
  int32_t count = 0;
  r.in.I32(count);
  count = NonNegative(count);
  r.record.groupCount = std::min<int32_t>(count, MAX_GROUPS);
  for (int32_t i = 0; i < count && r.in.Ok(); ++i) {
    Group dropped;
    ReadGroup(r, i < MAX_GROUPS ? r.record.groups[i] : dropped, layout);
  }
}

void ReadModelColor(Reader& r) { r.in.Floats(r.record.modelColor, 4); }

void ReadDrawFlags(Reader& r) {
  ModelRecord& m = r.record;
  r.in.I32(m.lightingEnabled);
  r.in.I32(m.useVertexColors);
  r.in.I32(m.outlineEnabled);
  r.in.F32(m.outlineWidth);
}

// Motion records; returns the count the file gives (0 for a negative one), which also sizes the
// per-bone key lists that follow.
int32_t ReadMotions(Reader& r, bool frameCountAfterGap) {
  int32_t count = 0;
  r.in.I32(count);
  count = NonNegative(count);
  r.record.motionCount = std::min<int32_t>(count, MAX_MOTIONS);
  for (int32_t i = 0; i < count && r.in.Ok(); ++i) {
    MotionEntry dropped;
    MotionEntry& motion = i < MAX_MOTIONS ? r.record.motions[i] : dropped;
    r.in.I32(motion.used);
    if (motion.used != 1) continue;
    r.in.String(motion.name, sizeof motion.name);
    if (frameCountAfterGap) r.in.Skip(4);
    r.in.I32(motion.frameCount);
  }
  return count;
}

void ReadKey(Reader& r, BoneKey& key) {
  r.in.I32(key.frame);
  r.in.Vector(key.position);
  r.in.Rotation(key.rotation);
  r.in.Vector(key.scale);
}

// One key list: room for the stored count is made on an empty list. A count larger than the bytes
// left can hold is a cut file: only the keys present are kept.
void ReadKeyList(Reader& r, MotionKeyList* list) {
  int32_t count = 0;
  r.in.I32(count);
  count = NonNegative(count);
  size_t present = std::min<size_t>(static_cast<size_t>(count), r.in.Remaining() / KEY_BYTES);
  if (list != nullptr && list->keys.empty()) {
    list->keys.assign(present, BoneKey{});
    list->capacity = static_cast<int32_t>(present);
  }
  size_t kept = list != nullptr ? std::min(present, list->keys.size()) : 0;
  for (size_t k = 0; k < static_cast<size_t>(count) && r.in.Ok(); ++k) {
    BoneKey dropped;
    ReadKey(r, k < kept ? list->keys[k] : dropped);
  }
  if (list != nullptr) list->count = static_cast<int32_t>(kept);
}

void ReadBones(Reader& r, int32_t motions) {
  ModelRecord& m = r.record;
  int32_t count = 0;
  r.in.I32(count);
  count = NonNegative(count);
  m.boneCount = std::min<int32_t>(count, MAX_BONES);
  int32_t lists = std::min<int32_t>(motions, MAX_MOTIONS);
  for (int32_t b = 0; b < count && r.in.Ok(); ++b) {
    Bone dropped;
    BoneRest droppedRest;
    bool kept = b < MAX_BONES;
    Bone& bone = kept ? m.bones[b] : dropped;
    BoneRest& rest = kept ? m.boneRest[b] : droppedRest;
    r.in.String(bone.name, sizeof bone.name);
    r.in.I32(bone.parent);
    r.in.Vector(rest.position);
    r.in.Rotation(rest.rotation);
    r.in.Vector(rest.scale);
    if (kept && bone.keyLists.empty()) {
      bone.keyLists.resize(static_cast<size_t>(lists));
      m.keyListLength = lists;
    }
    for (int32_t k = 0; k < motions && r.in.Ok(); ++k) {
      bool stored = kept && k < lists && static_cast<size_t>(k) < bone.keyLists.size();
      ReadKeyList(r, stored ? &bone.keyLists[k] : nullptr);
    }
  }
}

void ReadV2000080(Reader& r) {
  ModelRecord& m = r.record;
  r.in.Skip(3);
  r.in.U32(m.version);
  r.in.Skip(8);
  r.in.I32(m.textures[1].used);
  r.in.Skip(4);
  ReadCounts(r);
  r.in.Skip(2);  // a face count that the one after the geometry replaces
  ReadGeometry(r);
  ReadSkin(r, SkinLayout::None);
  ReadFaces(r);
  if (m.textures[1].used == 1) {
    r.in.String(m.textures[1].name, sizeof m.textures[1].name);
    m.groups[0].textureIndex = 1;
    r.in.U8(m.groups[0].legacyParam);
    r.in.Floats(m.groups[0].uvTransform, 4);
  }
}

// 2001010, 2001050 and 2001060: geometry, textures and groups without colours, then the model colour.
void ReadV2001(Reader& r, SkinLayout skin) {
  ReadHeader(r, 1);
  ReadCounts(r);
  ReadGeometry(r);
  ReadSkin(r, skin);
  ReadFaces(r);
  ReadTextures(r);
  ReadGroups(r, GroupLayout::Oldest);
  ReadModelColor(r);
  std::string boneName = Utf8ToCp932("ボーン");
  for (Bone& bone : r.record.bones) CopyToField(bone.name, boneName);
}

// 2002000 to 2002100: the current geometry with an older group record, then the model colour.
void ReadV2002(Reader& r, GroupLayout groups) {
  ReadHeader(r, 0);
  ReadCounts(r);
  ReadGeometry(r);
  ReadSkin(r, SkinLayout::Full);
  ReadFaces(r);
  ReadTextures(r);
  ReadGroups(r, groups);
  ReadModelColor(r);
  r.in.Skip(4);
}

// 2003030: one motion's key frames shared by all bones, rest poses in two passes, sound names.
void ReadV2003030(Reader& r) {
  ModelRecord& m = r.record;
  ReadHeader(r, 0);
  ReadCounts(r);
  ReadGeometry(r);
  ReadSkin(r, SkinLayout::Full);
  ReadFaces(r);
  ReadTextures(r);
  ReadGroups(r, GroupLayout::Current);
  ReadModelColor(r);
  r.in.Skip(4);
  r.in.I32(m.motions[0].frameCount);

  MotionKeyList empty;
  empty.keys.assign(LEGACY_KEY_CAPACITY, BoneKey{});
  empty.capacity = LEGACY_KEY_CAPACITY;
  for (Bone& bone : m.bones) bone.keyLists.assign(LEGACY_KEY_LIST_LENGTH, empty);
  m.keyListLength = LEGACY_KEY_LIST_LENGTH;

  int32_t keys = 0;
  r.in.I32(keys);
  keys = NonNegative(keys);
  int32_t keptKeys = std::min(keys, LEGACY_KEY_CAPACITY);
  MotionKeyList& rootList = m.bones[0].keyLists[0];
  for (int32_t k = 0; k < keys && r.in.Ok(); ++k) {
    int32_t frame = 0;
    r.in.I32(frame);
    if (k < keptKeys) rootList.keys[k].frame = frame;
  }
  rootList.count = keptKeys;
  for (Bone& bone : m.bones) {
    for (int32_t k = 0; k < keptKeys; ++k) {
      BoneKey& key = bone.keyLists[0].keys[k];
      key.position = {};
      key.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      key.scale = {1.0f, 1.0f, 1.0f};
    }
  }

  int32_t bones = 0;
  r.in.I32(bones);
  bones = NonNegative(bones);
  m.boneCount = std::min<int32_t>(bones, MAX_BONES);
  for (int32_t b = 0; b < bones && r.in.Ok(); ++b) {
    Bone dropped;
    Bone& bone = b < MAX_BONES ? m.bones[b] : dropped;
    r.in.Skip(4);
    r.in.String(bone.name, sizeof bone.name);
    r.in.I32(bone.parent);
    r.in.Skip(static_cast<size_t>(keys) * LEGACY_BONE_KEY_BYTES);
  }
  for (int32_t b = 0; b < bones && r.in.Ok(); ++b) {
    BoneRest dropped;
    BoneRest& rest = b < MAX_BONES ? m.boneRest[b] : dropped;
    r.in.Vector(rest.position);
    r.in.Skip(12);
    r.in.Vector(rest.scale);
    rest.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  r.in.Skip(12);
  ReadMotions(r, true);

  int32_t sounds = 0;
  r.in.I32(sounds);
  sounds = NonNegative(sounds);
  m.soundCount = std::min<int32_t>(sounds, MAX_SOUNDS);
  for (int32_t s = 0; s < sounds && r.in.Ok(); ++s) {
    if (s < MAX_SOUNDS) {
      r.in.String(m.soundNames[s], sizeof m.soundNames[s]);
    } else {
      r.in.SkipString();
    }
  }
  r.in.Skip(static_cast<size_t>(keys) * 4);
  ReadDrawFlags(r);
}

// 2004002 and 2005000.
void ReadCurrent(Reader& r) {
  ReadHeader(r, 0);
  ReadCounts(r);
  ReadGeometry(r);
  ReadSkin(r, SkinLayout::Full);
  ReadFaces(r);
  ReadTextures(r);
  ReadGroups(r, GroupLayout::Current);
  ReadDrawFlags(r);
  int32_t motions = ReadMotions(r, false);
  ReadBones(r, motions);
}

}  // namespace

bool HasKqpLayout(int32_t version) {
  switch (version) {
    case KQP_V2000080:
    case KQP_V2001010:
    case KQP_V2001050:
    case KQP_V2001060:
    case KQP_V2002000:
    case KQP_V2002020:
    case KQP_V2002100:
    case KQP_V2003030:
    case KQP_V2004002:
    case KQP_V2005000:
      return true;
    default:
      return false;
  }
}

KqpLayoutResult ReadKqpLayout(int32_t version, std::span<const uint8_t> bytes, ModelRecord& record) {
  Reader r{KqpInput(bytes), record, {}};
  switch (version) {
    case KQP_V2000080:
      ReadV2000080(r);
      break;
    case KQP_V2001010:
    case KQP_V2001050:
      ReadV2001(r, SkinLayout::Short);
      break;
    case KQP_V2001060:
      ReadV2001(r, SkinLayout::Full);
      break;
    case KQP_V2002000:
    case KQP_V2002020:
      ReadV2002(r, GroupLayout::SidedFirst);
      break;
    case KQP_V2002100:
      ReadV2002(r, GroupLayout::Coloured);
      break;
    case KQP_V2003030:
      ReadV2003030(r);
      break;
    case KQP_V2004002:
    case KQP_V2005000:
      ReadCurrent(r);
      break;
    default:
      break;
  }
  return r.result;
}

}  // namespace kq
