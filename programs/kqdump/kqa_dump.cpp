// Dump of KQA 2D animations: images, parts with their key lists, motions.
#include <memory>

#include "formats/kqa_animation.h"
#include "formats/kqa_reader.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// Reads a KQA animation and describes it as JSON. DumpKqa runs ReadKqa, passes on its messages and
// status, and goes on to AnimationJson only when the status is Read; AnimationJson in turn uses
// KeyJson for the keys of each part. The counts stored in the record are clamped with Held before
// they bound a listing, while "counts" shows them as stored.
Json KeyJson(const KqaKey& key) {
  return Json{{"frame", key.frame},         {"visible", key.visible},       {"x", Number(key.x)},
              {"y", Number(key.y)},         {"rotation", Number(key.rotation)}, {"scaleX", Number(key.scaleX)},
              {"scaleY", Number(key.scaleY)}, {"image", key.image},         {"rgba", {key.r, key.g, key.b, key.a}}};
}

Json AnimationJson(const KqaAnimation& a, const DumpOptions& options) {
  const int32_t motions = Held(a.motionCount, MAX_KQA_MOTIONS);
  Json json;
  json["version"] = a.version;
  // Unclamped on purpose of comparison with the lists below: a motion count of -1 is shown as -1
  // here, while the "motions" array is empty.
  json["counts"] = {{"images", a.imageCount}, {"parts", a.partCount}, {"motions", a.motionCount}};
  json["images"] = Array(Held(a.imageCount, MAX_KQA_IMAGES), options, [&](size_t i) {
    return Json{{"index", i}, {"name", Field(a.imageNames[i])}, {"anchorX", a.anchorX[i]}, {"anchorY", a.anchorY[i]}};
  });
  json["motions"] = Array(motions, options, [&](size_t i) {
    const KqaMotion& m = a.motions[i];
    return Json{{"index", i}, {"used", m.used}, {"name", Field(m.name)}, {"frameCount", m.frameCount}};
  });
  json["parts"] = Array(Held(a.partCount, KQA_PART_TABLE), options, [&](size_t p) {
    // The name and parent tables reach KQA_PART_TABLE parts, more than the key lists may cover, so
    // later parts can appear without "keyCounts" and "keys".
    Json part{{"index", p}, {"name", Field(a.partNames[p])}, {"parent", a.partParents[p]}};
    // Key lists are kept for the first parts only.
    if (p < static_cast<size_t>(MAX_KQA_PARTS)) {
      const KqaPart& keyed = a.parts[p];
      part["keyCounts"] = Array(motions, options, [&](size_t m) { return keyed.keyLists[m].keys.size(); });
      Json keys = Json::array();
      for (int32_t m = 0; m < motions; ++m) {
        const std::vector<KqaKey>& list = keyed.keyLists[static_cast<size_t>(m)].keys;
        // Motions without keys are left out, so a position in "keys" is not a motion number; each
        // entry carries its own "motion" instead.
        if (list.empty()) continue;
        keys.push_back({{"motion", m}, {"keys", Array(static_cast<int64_t>(list.size()), options,
                                                      [&](size_t k) { return KeyJson(list[k]); })}});
      }
      part["keys"] = std::move(keys);
    }
    return part;
  });
  return json;
}

const char* StatusName(KqaReadStatus status) {
  // Without a default case, compilers can warn when a new status is not handled; a value outside
  // the enum falls through to "unknown".
  switch (status) {
    case KqaReadStatus::Read:
      return "read";
    case KqaReadStatus::NotKqa:
      return "not KQA";
    case KqaReadStatus::TooOld:
      return "too old";
    case KqaReadStatus::TooNew:
      return "too new";
  }
  return "unknown";
}

}  // namespace

void DumpKqa(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  KqaReadResult read = ReadKqa(bytes, name.utf8);
  out.messages = std::move(read.messages);
  out.fields["readStatus"] = StatusName(read.status);
  if (read.status != KqaReadStatus::Read) {
    // No reason is set here, so any explanation comes from the reader's messages and "readStatus".
    out.refused = true;
    return;
  }
  // A short file keeps the defaults for what it lacks, and loads all the same.
  out.fields["complete"] = read.complete;
  // The animation is dereferenced only past the status check above.
  out.fields["animation"] = AnimationJson(*read.animation, options);
}

}  // namespace kq::dump
