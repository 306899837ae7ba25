// The KQB file: header, points, colours, uvs, skin, faces, textures, groups, motions and bones,
// and the tag and version checks with their messages.
#include "formats/kqb_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/binary_reader.h"
#include "base/fixed_text.h"

namespace kq {
namespace {

// Accepted versions lie strictly between these two bounds: 2004000 to 2004020.
constexpr uint32_t KQB_OLDEST_REFUSED = 2003999;
constexpr uint32_t KQB_NEWEST_REFUSED = 2004021;  // this version and every later one are refused
// Three tag bytes and a 32-bit version; the body starts at offset 7.
constexpr size_t KQB_HEADER_BYTES = 7;

// For the signed 32-bit counts of the file: -1 becomes 0, an empty section, instead of a huge
// value once cast to size_t.
int32_t LoopCount(int32_t count) { return count < 0 ? 0 : count; }

// A length-prefixed string into a name field, or skipped when `field` is null.
bool ReadString(BinaryReader& in, char* field) {
  // A length of 0 or less leaves the field untouched, so a used motion 0 with an empty name keeps
  // the name the constructor gave it.
  int32_t length = 0;
  if (!in.ReadI32(length)) return false;
  if (length <= 0) return true;
  if (field == nullptr) return in.Skip(static_cast<size_t>(length));
  return in.ReadFixedString(field, KQB_NAME_BYTES, length);
}

bool ReadPoints(BinaryReader& in, std::vector<KqbPoint>& points) {
  // The size set by the caller decides how many pairs are read; entries after a cut keep their
  // zeros.
  for (KqbPoint& p : points) {
    if (!in.ReadF32(p.x) || !in.ReadF32(p.y)) return false;
  }
  return true;
}

bool ReadFaces(BinaryReader& in, KqbModel& m) {
  for (KqbFace& face : m.kqbFaces) {
    uint8_t n = 0;
    if (!in.ReadI32(face.used) || !in.ReadU8(n)) return false;
    // The clamped count is stored, but the loop runs to n so that group is read from the right
    // place. A count of 5 consumes 40 bytes of corners and keeps the first 24.
    face.cornerCount = std::min<uint8_t>(n, MAX_KQB_CORNERS);
    for (int c = 0; c < n; ++c) {
      KqbCorner corner;
      if (!in.ReadU16(corner.point) || !in.ReadU16(corner.color) || !in.ReadU16(corner.uv) ||
          !in.ReadU16(corner.unused))
        return false;
      if (c < MAX_KQB_CORNERS) face.corners[c] = corner;  // corners after the third are dropped
    }
    if (!in.ReadI32(face.group)) return false;
  }
  return true;
}

// A group takes 45 bytes plus its name, with no padding after the single legacyParam byte, so its
// fields cannot be copied as one block.
bool ReadGroup(BinaryReader& in, KqbGroup& g) {
  if (!ReadString(in, g.name) || !in.ReadI32(g.textureIndex)) return false;
  for (float& c : g.color) {
    if (!in.ReadF32(c)) return false;
  }
  if (!in.ReadI32(g.displayMode) || !in.ReadU8(g.legacyParam)) return false;
  for (float& t : g.uvTransform) {
    if (!in.ReadF32(t)) return false;
  }
  return true;
}

// Null pointers mean a bone past the table: it is read into locals so that the next bone starts at
// the right byte. For a kept bone the caller must have sized keyLists already, since keys are
// stored by motion index.
bool ReadBone(BinaryReader& in, int32_t motionsInFile, KqbBone* bone, KqbBoneRest* rest) {
  KqbBone droppedBone;
  KqbBoneRest droppedRest;
  KqbBone& b = bone != nullptr ? *bone : droppedBone;
  KqbBoneRest& r = rest != nullptr ? *rest : droppedRest;
  if (!ReadString(in, bone != nullptr ? b.name : nullptr) || !in.ReadI32(b.parent)) return false;
  if (!in.ReadF32(r.x) || !in.ReadF32(r.y) || !in.ReadF32(r.rotation) || !in.ReadF32(r.scaleX) ||
      !in.ReadF32(r.scaleY))
    return false;
  for (int32_t m = 0; m < motionsInFile; ++m) {
    int32_t count = 0;
    if (!in.ReadI32(count)) return false;
    const size_t wanted = static_cast<size_t>(LoopCount(count));
    // Never more keys than bytes remain.
    const size_t present = std::min(wanted, in.Remaining() / sizeof(KqbKey));
    // A dropped bone has no key lists, and no list exists past the 100th motion, so both
    // conditions must hold before keyLists[m] is touched.
    const bool kept = bone != nullptr && m < MAX_KQB_MOTIONS;
    if (kept) b.keyLists[m].keys.resize(present);
    for (size_t k = 0; k < present; ++k) {
      KqbKey key;
      // The results go unchecked because present already guarantees 24 bytes for each key.
      in.ReadI32(key.frame);
      in.ReadF32(key.x);
      in.ReadF32(key.y);
      in.ReadF32(key.rotation);
      in.ReadF32(key.scaleX);
      in.ReadF32(key.scaleY);
      if (kept) b.keyLists[m].keys[k] = key;
    }
    if (present < wanted) {
      in.Skip(sizeof(KqbKey));  // marks the reader short
      return false;
    }
  }
  return true;
}

// Sections follow one another without offsets, so each must be consumed exactly for the next to be
// found, and the first failed read ends the body. Table counts are stored before their entries, so
// after a cut they can include entries still at their defaults.
bool ReadBody(BinaryReader& in, KqbModel& m) {
  uint16_t pointCount = 0;
  uint16_t colorCount = 0;
  uint16_t uvCount = 0;
  if (!in.ReadU16(pointCount) || !in.ReadU16(colorCount) || !in.ReadU16(uvCount)) return false;
  // All arrays get their final length before any data is read, so even after a cut kqbSkin and
  // deformedPoints match kqbPoints in size. The counts are 16-bit, at most 65535 each.
  m.kqbPoints.assign(pointCount, KqbPoint{});
  m.kqbColors.assign(colorCount, KqbColor{});
  m.kqbUvs.assign(uvCount, KqbPoint{});
  m.kqbSkin.assign(pointCount, KqbSkin{});
  m.deformedPoints.assign(pointCount, KqbPoint{});
  if (!ReadPoints(in, m.kqbPoints)) return false;
  // Copied as soon as the points are complete, so a cut in a later section still leaves the
  // undeformed shape here.
  m.deformedPoints = m.kqbPoints;
  for (KqbColor& c : m.kqbColors) {
    if (!in.ReadF32(c.r) || !in.ReadF32(c.g) || !in.ReadF32(c.b) || !in.ReadF32(c.a)) return false;
  }
  if (!ReadPoints(in, m.kqbUvs)) return false;
  for (KqbSkin& s : m.kqbSkin) {
    if (!in.ReadU16(s.bone1) || !in.ReadU16(s.bone2) || !in.ReadF32(s.weight) || !in.ReadI32(s.autoBind))
      return false;
  }

  uint16_t faceCount = 0;
  if (!in.ReadU16(faceCount)) return false;
  m.kqbFaceCount = faceCount;
  m.kqbFaces.assign(faceCount, KqbFace{});
  if (!ReadFaces(in, m)) return false;

  uint16_t textureCount = 0;
  if (!in.ReadU16(textureCount)) return false;
  m.textureCount = std::min<int32_t>(textureCount, MAX_KQB_TEXTURES);
  for (int t = 0; t < textureCount; ++t) {
    // Entries from 128 on have no place; they are read past.
    KqbTextureEntry dropped;
    KqbTextureEntry& entry = t < MAX_KQB_TEXTURES ? m.textures[t] : dropped;
    if (!in.ReadI32(entry.used)) return false;
    // A name follows only when the flag is 1; reading one for other entries would shift everything
    // after it.
    if (entry.used == 1 && !ReadString(in, entry.name)) return false;
  }

  int32_t groupCount = 0;
  if (!in.ReadI32(groupCount)) return false;
  m.kqbGroupCount = std::min(LoopCount(groupCount), MAX_KQB_GROUPS);
  for (int32_t g = 0; g < LoopCount(groupCount); ++g) {
    KqbGroup dropped;
    if (!ReadGroup(in, g < MAX_KQB_GROUPS ? m.kqbGroups[g] : dropped)) return false;
  }

  if (!in.ReadI32(m.lightingEnabled) || !in.ReadI32(m.useVertexColors) || !in.ReadI32(m.outlineEnabled) ||
      !in.ReadF32(m.outlineWidth))
    return false;

  int32_t motionCount = 0;
  if (!in.ReadI32(motionCount)) return false;
  // Kept uncapped because each bone stores a key list for every motion in the file. With 120
  // motions, 100 are stored and the other 20 lists of each bone are read past.
  const int32_t motionsInFile = LoopCount(motionCount);
  m.kqbMotionCount = std::min(motionsInFile, MAX_KQB_MOTIONS);
  for (int32_t i = 0; i < motionsInFile; ++i) {
    KqbMotionEntry dropped;
    KqbMotionEntry& motion = i < MAX_KQB_MOTIONS ? m.kqbMotions[i] : dropped;
    if (!in.ReadI32(motion.used)) return false;
    // An unused motion has only its flag here, yet its key list still follows in each bone.
    if (motion.used != 1) continue;
    if (!ReadString(in, motion.name) || !in.ReadI32(motion.frameCount)) return false;
  }

  int32_t boneCount = 0;
  if (!in.ReadI32(boneCount)) return false;
  m.kqbBoneCount = std::min(LoopCount(boneCount), MAX_KQB_BONES);
  m.keyListLength = m.kqbMotionCount;
  // Must come before ReadBone, which indexes keyLists up to the smaller of motionsInFile and 100,
  // exactly the length assigned here.
  for (int b = 0; b < m.kqbBoneCount; ++b) m.kqbBones[b].keyLists.assign(m.kqbMotionCount, KqbKeyList{});
  for (int32_t b = 0; b < LoopCount(boneCount); ++b) {
    const bool kept = b < MAX_KQB_BONES;
    if (!ReadBone(in, motionsInFile, kept ? &m.kqbBones[b] : nullptr, kept ? &m.kqbBoneRest[b] : nullptr))
      return false;
  }
  return true;
}

}  // namespace

// Entry 0 of the motions and sounds is filled to match their default counts of 1. Reading a file
// does not change fileName; ReadKqb uses the display name only in messages.
KqbModel::KqbModel() {
  CopyToField(fileName, "新規.KQB");
  kqbMotions[0].used = 1;
  CopyToField(kqbMotions[0].name, "モーション名");
  CopyToField(soundNames[0], "なし");
}

// The tag and the version range are left to the caller, and `out` must be newly constructed, since
// fields past a cut keep what they held.
bool ReadKqbModel(std::span<const uint8_t> bytes, KqbModel& out) {
  if (bytes.size() < KQB_HEADER_BYTES) return false;
  std::memcpy(&out.version, bytes.data() + 3, 4);
  BinaryReader in(bytes.subspan(KQB_HEADER_BYTES));
  return ReadBody(in, out);
}

KqbReadResult ReadKqb(std::span<const uint8_t> bytes, std::string_view displayName) {
  KqbReadResult result;
  const std::string name(displayName);
  if (bytes.size() < 3 || bytes[0] != 'K' || bytes[1] != 'Q' || bytes[2] != 'B') {
    result.status = KqbReadStatus::NotKqb;
    result.messages.push_back({FormatMessage("%s は、ＫＱＢ形式ではありません。", name.c_str())});
    return result;
  }
  // A file that ends within the version counts as the oldest version.
  uint32_t version = 0;
  if (bytes.size() >= KQB_HEADER_BYTES) std::memcpy(&version, bytes.data() + 3, 4);
  // The comparison is unsigned, so a version with its top bit set counts as too new, not too old.
  if (version <= KQB_OLDEST_REFUSED) {
    result.status = KqbReadStatus::TooOld;
    result.messages.push_back(
        {FormatMessage("ＫＱＢ形式のバージョンが古いので\n読み込むことができません。\n\n%s", name.c_str())});
    return result;
  }
  if (version >= KQB_NEWEST_REFUSED) {
    result.status = KqbReadStatus::TooNew;
    result.messages.push_back(
        {FormatMessage("ＫＱＢ形式のバージョンが新しいので\n読み込むことができません。\n最新版へ"
                       "バージョンアップして下さい。\n\n%s",
                       name.c_str())});
    return result;
  }
  // Versions 2004001 to 2004019 except none with a layout end here. The model stays null while
  // complete stays true, so callers must test the status, not complete.
  if (version != KQB_V2004000 && version != KQB_V2004020) {
    result.status = KqbReadStatus::NoLayout;
    return result;
  }
  result.model = std::make_unique<KqbModel>();
  result.complete = ReadKqbModel(bytes, *result.model);  // a short file keeps the defaults for what it lacks
  return result;
}

}  // namespace kq
