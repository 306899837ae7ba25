// The KQP reader: version dispatch, the fixes each old version needs after reading, and the
// record fields every read sets (file name, fill mode, animation flag).
#include "formats/kqp_reader.h"

#include <string>

#include "base/cp932.h"
#include "base/fixed_text.h"
#include "formats/kqp_layouts.h"
#include "formats/model_indices.h"

namespace kq {
namespace {

constexpr int32_t KQP_OLDEST_REFUSED = 2000079;
constexpr int32_t KQP_NEWEST_READ = 2005000;
constexpr uint8_t OLD_LEGACY_PARAM = 10;

// Corner colours of textured faces become white: the texture alone colours them.
void WhitenTexturedFaces(ModelRecord& m) {
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const Face& face = m.faces[f];
    if (face.cornerCount < 1) continue;
    const Group& group = m.groups[face.group];
    if (m.textures[group.textureIndex].used != 1) continue;
    for (int c = 0; c < face.cornerCount; ++c)
      m.colors[face.corners[c].color] = {255.0f, 255.0f, 255.0f, 255.0f};
  }
}

void ShowDisplayMode(ModelRecord& m) {
  for (int32_t g = 0; g < m.groupCount; ++g) m.groups[g].displayMode = 4;
}

// The version field of a KQP header: a little-endian 32-bit value after the 3-byte tag. A file too
// short to hold one gives a value that no layout claims, so it loads as an empty model.
int32_t HeaderVersion(std::span<const uint8_t> bytes) {
  if (bytes.size() < 7) return KQP_VERSION_UNREAD;
  uint32_t value = static_cast<uint32_t>(bytes[3]) | (static_cast<uint32_t>(bytes[4]) << 8) |
                   (static_cast<uint32_t>(bytes[5]) << 16) | (static_cast<uint32_t>(bytes[6]) << 24);
  return static_cast<int32_t>(value);
}

void ApplyVersionSteps(int32_t version, std::string_view fileName, const KqpLayoutResult& read,
                       ModelRecord& m, Messages& messages) {
  bool oldest = version == KQP_V2000080 || version == KQP_V2001010 || version == KQP_V2001050 ||
                version == KQP_V2001060;
  if (oldest) WhitenTexturedFaces(m);
  if (version == KQP_V2000080) {
    // The file has neither a group nor a texture count; group 0 and texture 1 are filled all the
    // same, so they are counted to be drawn.
    m.groups[0].displayMode = 4;
    m.groupCount = 1;
    if (m.textures[1].used == 1) m.textureCount = 2;
  }
  // 2002000 carries no display mode: its groups are shown like those of the versions around it.
  if (version == KQP_V2001010 || version == KQP_V2001050 || version == KQP_V2001060 ||
      version == KQP_V2002000 || version == KQP_V2002020) {
    ShowDisplayMode(m);
  }
  if (version < KQP_V2002100) m.useVertexColors = 1;
  if (oldest && read.oversizedFaces > 0) {
    std::string name = Cp932ToUtf8(fileName);
    messages.push_back(
        {FormatMessage("ファイル名 : %s\n５角形以上のポリゴンが %d 枚ありました。\n５頂点目以降は、"
                       "読み込むことができません。",
                       name.c_str(), read.oversizedFaces)});
  }
  if (version == KQP_V2003030) {
    m.motionCount = 1;
    if (!m.bones[0].keyLists.empty()) m.bones[0].keyLists[0].count = 1;
  }
  if (version == KQP_V2004002) {
    // This version's keys hold no usable pose: each list keeps its first key as the identity.
    for (Bone& bone : m.bones) {
      for (MotionKeyList& list : bone.keyLists) {
        for (BoneKey& key : list.keys) {
          key.position = {};
          key.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
          key.scale = {1.0f, 1.0f, 1.0f};
        }
        if (list.count > 1) list.count = 1;
      }
    }
  }
}

// What every read sets, also on a version without a layout: the name, the fill mode, the animation
// flag and the old versions' legacy parameter.
void FinishRecord(int32_t version, std::string_view fileName, ModelRecord& m) {
  CopyToField(m.fileName, fileName);
  m.fillMode = 2;
  const Bone& firstBone = m.bones[1];
  bool keyed = !firstBone.keyLists.empty() && firstBone.keyLists[0].count > 1;
  m.animated = (m.motionCount != 1 || keyed) ? 1 : 0;
  if (version <= KQP_V2002020) {
    for (Group& group : m.groups) group.legacyParam = OLD_LEGACY_PARAM;
  }
}

}  // namespace

KqpReadResult ReadKqp(std::span<const uint8_t> bytes, std::string_view fileName, RecordMode mode) {
  KqpReadResult result;
  result.record = CreateModelRecord(mode);
  int32_t version = HeaderVersion(bytes);
  std::string name = Cp932ToUtf8(fileName);
  if (version <= KQP_OLDEST_REFUSED) {
    result.messages.push_back(
        {FormatMessage("ＫＱＰ形式のバージョンが古いので\n読み込むことができません。\n\n%s", name.c_str())});
    result.refused = true;
    return result;
  }
  if (version == KQP_V2004000 || version == KQP_V2004001) {
    result.messages.push_back(
        {FormatMessage("%s ( Ver %2.3f )\nこのバージョンは、開発中のバージョンのため\n対応していません。",
                       name.c_str(), static_cast<double>(version) * 0.001)});
    result.refused = true;
    return result;
  }
  if (version > KQP_NEWEST_READ) {
    result.messages.push_back(
        {FormatMessage("ＫＱＰ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョン"
                       "アップして下さい。\n\n%s",
                       name.c_str())});
    result.refused = true;
    return result;
  }
  if (!result.record) return result;
  ModelRecord& record = *result.record;
  if (HasKqpLayout(version)) {
    KqpLayoutResult read = ReadKqpLayout(version, bytes, record);
    ClampModelIndices(record);
    ApplyVersionSteps(version, fileName, read, record, result.messages);
  }
  FinishRecord(version, fileName, record);
  return result;
}

}  // namespace kq
