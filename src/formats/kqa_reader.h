// Reads a KQA file (versions 2003000, 2004000 and 2004050) into a 2D animation, and says which
// message the file calls for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/message.h"
#include "formats/kqa_animation.h"

namespace kq {

enum class KqaReadStatus {
  Read,    // a version in range: the animation holds what the file carries
  NotKqa,  // the tag is not "KQA" (also when the file is too short to hold it)
  TooOld,  // version 2002999 or lower (a file that ends within the version counts as 0): nothing read
  TooNew,  // version 2004051 or higher: nothing read
};

struct KqaReadResult {
  KqaReadStatus status = KqaReadStatus::Read;
  // Never null: a default animation, filled from the file when the status is Read. A version in
  // range without a layout of its own reads nothing.
  std::unique_ptr<KqaAnimation> animation;
  bool complete = true;  // Read: false when the file ended early (the part read is kept)
  Messages messages;     // to be shown in order
};

// Reads the whole file `bytes`; `displayName` is the file's name in UTF-8 for the messages.
// Anything beyond the capacities is read past and dropped: images after the 32nd, motions after
// the 100th, parts after the 8th; names are cut to 255 bytes. A file that ends early leaves the
// rest at the defaults.
KqaReadResult ReadKqa(std::span<const uint8_t> bytes, std::string_view displayName);

}  // namespace kq
