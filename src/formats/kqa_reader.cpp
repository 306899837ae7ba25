// The KQA reader: the tag and version checks, the one-part flip book of 2003000 and the part trees
// of 2004000 and 2004050.
#include "formats/kqa_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/binary_reader.h"
#include "base/message.h"

namespace kq {
namespace {

constexpr size_t KQA_HEADER_BYTES = 7;  // "KQA" and the version
constexpr int32_t KQA_OLDEST_REFUSED = 2002999;
constexpr int32_t KQA_NEWEST_REFUSED = 2004051;  // this version and every later one are refused
constexpr size_t KQA_KEY_BYTES = sizeof(KqaKey);

// A count read from the file as a loop bound: negative counts read nothing.
int32_t LoopCount(int32_t count) { return count < 0 ? 0 : count; }

// A string of `length` bytes into a name field (or nowhere when `field` is null).
bool ReadName(BinaryReader& in, char* field, int32_t length) {
  if (length <= 0) return true;
  if (field == nullptr) return in.Skip(static_cast<size_t>(length));
  return in.ReadFixedString(field, KQA_NAME_BYTES, length);
}

// `count` keys into `list` (or dropped when `list` is null); never more keys than bytes remain.
bool ReadKeys(BinaryReader& in, int32_t count, KqaKeyList* list) {
  size_t wanted = static_cast<size_t>(LoopCount(count));
  size_t present = std::min(wanted, in.Remaining() / KQA_KEY_BYTES);
  if (list != nullptr) {
    list->keys.resize(present);
    for (size_t i = 0; i < present; ++i) in.ReadBytes(&list->keys[i], KQA_KEY_BYTES);
  } else {
    in.Skip(present * KQA_KEY_BYTES);
  }
  if (present < wanted) {
    in.Skip(KQA_KEY_BYTES);  // marks the reader short
    return false;
  }
  return true;
}

bool ReadFlipBook(BinaryReader& in, KqaAnimation& out) {
  int32_t entries = 0;
  if (!in.ReadI32(entries)) return false;
  const int32_t n = LoopCount(entries);
  int32_t images = 0;
  for (int32_t e = 0; e < n; ++e) {
    int32_t length = 0;
    if (!in.ReadI32(length)) return false;
    if (e == 0) continue;  // the placeholder entry has only its length
    char* field = e - 1 < MAX_KQA_IMAGES ? out.imageNames[e - 1] : nullptr;
    if (field != nullptr) images = e;
    if (!ReadName(in, field, length)) return false;
  }
  out.imageCount = images;
  int32_t frameCount = 0;
  if (!in.ReadI32(frameCount)) return false;
  out.motions[0].frameCount = frameCount;
  int32_t keyCount = 0;
  if (!in.ReadI32(keyCount)) return false;
  KqaKeyList& list = out.parts[1].keyLists[0];
  list.keys.clear();
  const int32_t k = LoopCount(keyCount);
  for (int32_t i = 0; i < k; ++i) {
    int32_t frame = 0;
    int32_t image = 0;
    if (!in.ReadI32(frame) || !in.ReadI32(image)) return false;
    KqaKey key;
    key.frame = frame;
    key.image = image > 0 ? image - 1 : 0;
    list.keys.push_back(key);
  }
  return true;
}

bool ReadPartTree(BinaryReader& in, int32_t version, KqaAnimation& out) {
  int32_t imageCount = 0;
  if (!in.ReadI32(imageCount)) return false;
  out.imageCount = std::min(LoopCount(imageCount), MAX_KQA_IMAGES);
  for (int32_t i = 0; i < LoopCount(imageCount); ++i) {
    const bool kept = i < MAX_KQA_IMAGES;
    int32_t length = 0;
    if (!in.ReadI32(length)) return false;
    if (!ReadName(in, kept ? out.imageNames[i] : nullptr, length)) return false;
    // Two blocks of `length` values each; only the first value of each is the anchor.
    for (int block = 0; block < 2 && length > 0; ++block) {
      int32_t anchor = 0;
      if (!in.ReadI32(anchor)) return false;
      if (kept) (block == 0 ? out.anchorX : out.anchorY)[i] = anchor;
      if (!in.Skip(static_cast<size_t>(length - 1) * 4)) return false;
    }
  }

  int32_t motionCount = 0;
  if (!in.ReadI32(motionCount)) return false;
  const int32_t motionsInFile = LoopCount(motionCount);
  out.motionCount = std::min(motionsInFile, MAX_KQA_MOTIONS);
  for (int32_t m = 0; m < motionsInFile; ++m) {
    KqaMotion dropped;
    KqaMotion& motion = m < MAX_KQA_MOTIONS ? out.motions[m] : dropped;
    if (!in.ReadI32(motion.used)) return false;
    if (motion.used != 1) continue;
    int32_t length = 0;
    if (!in.ReadI32(length) || !ReadName(in, motion.name, length)) return false;
    if (!in.ReadI32(motion.frameCount)) return false;
  }

  int32_t partCount = 0;
  if (!in.ReadI32(partCount)) return false;
  out.partCount = std::min(LoopCount(partCount), MAX_KQA_PARTS);
  for (int32_t p = 1; p < LoopCount(partCount); ++p) {
    const bool kept = p < MAX_KQA_PARTS;
    int32_t enabled = 0;
    if (!in.ReadI32(enabled)) return false;
    if (enabled != 1) continue;
    if (version == KQA_V2004050) {
      int32_t length = 0;
      if (!in.ReadI32(length) || !ReadName(in, kept ? out.partNames[p] : nullptr, length)) return false;
    }
    int32_t parent = 0;
    if (!in.ReadI32(parent)) return false;
    if (kept) out.partParents[p] = parent;
    for (int32_t m = 0; m < motionsInFile; ++m) {
      int32_t keyCount = 0;
      if (!in.ReadI32(keyCount)) return false;
      KqaKeyList* list = kept && m < MAX_KQA_MOTIONS ? &out.parts[p].keyLists[m] : nullptr;
      if (!ReadKeys(in, keyCount, list)) return false;
    }
  }
  return true;
}

// Fills `out` (a default animation) from the whole file by the layout of `version`; false when the
// file ended early.
bool ReadKqaBody(std::span<const uint8_t> bytes, int32_t version, KqaAnimation& out) {
  if (bytes.size() < KQA_HEADER_BYTES) return false;
  BinaryReader in(bytes.subspan(KQA_HEADER_BYTES));
  if (version == KQA_V2003000) {
    out.version = version;
    return ReadFlipBook(in, out);
  }
  if (version == KQA_V2004000 || version == KQA_V2004050) {
    out.version = version;
    return ReadPartTree(in, version, out);
  }
  return true;  // another version: nothing is read
}

}  // namespace

KqaReadResult ReadKqa(std::span<const uint8_t> bytes, std::string_view displayName) {
  KqaReadResult result;
  result.animation = std::make_unique<KqaAnimation>();
  const std::string name(displayName);
  if (bytes.size() < 3 || bytes[0] != 'K' || bytes[1] != 'Q' || bytes[2] != 'A') {
    result.status = KqaReadStatus::NotKqa;
    result.messages.push_back({FormatMessage("%s は、ＫＱＡ形式ではありません。", name.c_str())});
    return result;
  }
  // A file that ends within the version counts as the oldest version.
  int32_t version = 0;
  if (bytes.size() >= KQA_HEADER_BYTES) std::memcpy(&version, bytes.data() + 3, 4);
  if (version <= KQA_OLDEST_REFUSED) {
    result.status = KqaReadStatus::TooOld;
    result.messages.push_back(
        {FormatMessage("ＫＱＡ形式のバージョンが古いので\n読み込むことができません。\n\n%s", name.c_str())});
    return result;
  }
  if (version >= KQA_NEWEST_REFUSED) {
    result.status = KqaReadStatus::TooNew;
    result.messages.push_back(
        {FormatMessage("ＫＱＡ形式のバージョンが新しいので\n読み込むことができません。\n最新版へ"
                    "バージョンアップして下さい。\n\n%s",
                    name.c_str())});
    return result;
  }
  result.complete = ReadKqaBody(bytes, version, *result.animation);
  return result;
}

}  // namespace kq
