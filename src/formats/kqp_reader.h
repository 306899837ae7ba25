// Reads the bytes of a KQP model file into a model record: refuses development, too old and too
// new versions with a message, reads the others by their layout and applies their version's fixes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/message.h"
#include "formats/model_record.h"

namespace kq {

// The version given for a file too short to carry one: it lies between the known versions, so
// the file loads as an empty model named after it.
constexpr int32_t KQP_VERSION_UNREAD = 2003000;

struct KqpReadResult {
  std::unique_ptr<ModelRecord> record;  // null only when memory ran out
  Messages messages;                    // to be shown in order
  bool refused = false;                 // the version is not read; the record is the fresh one
};

// Reads a KQP file into a new record made in `mode`. The version is bytes 3..6 (KQP_VERSION_UNREAD
// when the file is shorter). `fileName` is cp932: the messages show it and the record keeps it.
// A version without a layout of its own gives the fresh record named after the file. Normals,
// textures and sounds are left to the caller.
KqpReadResult ReadKqp(std::span<const uint8_t> bytes, std::string_view fileName, RecordMode mode);

}  // namespace kq
