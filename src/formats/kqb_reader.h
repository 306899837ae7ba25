// Reads KQB (flat bone model) files into a KQB model record, and says which message a file calls for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/message.h"
#include "formats/kqb_model.h"

namespace kq {

enum class KqbReadStatus : uint8_t {
  Read,      // version 2004000 or 2004020: the model holds what the file carries
  NoLayout,  // a version in range without a layout of its own: nothing read, no message
  NotKqb,    // the tag is not "KQB" (also when the file is too short to hold it)
  TooOld,    // version 2003999 or lower (a file that ends within the version counts as 0)
  TooNew,    // version 2004021 or higher
};

struct KqbReadResult {
  KqbReadStatus status = KqbReadStatus::Read;
  std::unique_ptr<KqbModel> model;  // a new record filled from the file; null unless the status is Read
  bool complete = true;             // Read: false when the file ended early (the part read is kept)
  Messages messages;                // to be shown in order
};

// Fills `out` (a new record) from the whole file `bytes`, header included. Counts beyond the
// capacities are read past and dropped (bones after the 128th, groups after the 128th, motions
// after the 100th, face corners after the third); names are cut to 255 bytes. A file that ends
// early leaves the rest at the defaults. False when the file ended early (the part read is kept).
bool ReadKqbModel(std::span<const uint8_t> bytes, KqbModel& out);

// Reads the whole file `bytes` after checking its tag and version; `displayName` is the file's
// name in UTF-8 for the messages.
KqbReadResult ReadKqb(std::span<const uint8_t> bytes, std::string_view displayName);

}  // namespace kq
