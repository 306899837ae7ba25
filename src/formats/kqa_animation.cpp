// The default 2D animation.
#include "formats/kqa_animation.h"

#include "base/fixed_text.h"

namespace kq {

// Seeds all 100 lists of all 8 parts, whatever partCount and motionCount say, so keys[0] exists
// before reading.
KqaAnimation::KqaAnimation() {
  motions[0].used = 1;
  CopyToField(motions[0].name, "モーション名");
  for (KqaPart& part : parts) {
    for (KqaKeyList& list : part.keyLists) {
      list.keys.reserve(KQA_KEY_LIST_CAPACITY);
      list.keys.push_back(KqaKey{});
    }
  }
}

}  // namespace kq
