// The field layouts of the KQP versions the reader knows, each read into a fresh plain record.
#pragma once

#include <cstdint>
#include <span>

#include "formats/model_record.h"

namespace kq {

// What a layout reader saw besides the record's own fields.
struct KqpLayoutResult {
  int32_t oversizedFaces = 0;  // faces stored with more than four corners (cut to four)
};

// Version numbers with a reader of their own.
constexpr int32_t KQP_V2000080 = 2000080;
constexpr int32_t KQP_V2001010 = 2001010;
constexpr int32_t KQP_V2001050 = 2001050;
constexpr int32_t KQP_V2001060 = 2001060;
constexpr int32_t KQP_V2002000 = 2002000;
constexpr int32_t KQP_V2002020 = 2002020;
constexpr int32_t KQP_V2002100 = 2002100;
constexpr int32_t KQP_V2003030 = 2003030;
constexpr int32_t KQP_V2004000 = 2004000;
constexpr int32_t KQP_V2004001 = 2004001;
constexpr int32_t KQP_V2004002 = 2004002;
constexpr int32_t KQP_V2005000 = 2005000;

// True when `version` is one of the ten versions with a layout.
bool HasKqpLayout(int32_t version);

// Reads the whole file in the layout of `version` into `record`, which must be a fresh plain
// record. Stops at the first field the bytes do not hold; what was read before stays.
KqpLayoutResult ReadKqpLayout(int32_t version, std::span<const uint8_t> bytes, ModelRecord& record);

}  // namespace kq
