// Reads the bytes of a KQV movie file into the in-memory movie, and says which message the file
// calls for. Loads nothing into any slot.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/message.h"

namespace kq {

struct Movie;

enum class KqvReadStatus {
  Read,            // a file of the version read: the movie holds what the file carries
  NotKqv,          // the magic is not "KQV" (also when the file is too short to hold it)
  TooOld,          // version 2004000 or lower: nothing read
  TooNew,          // version above 2004050: nothing read
  UnknownVersion,  // a version between the two that is not read: nothing read, nothing said
};

struct KqvReadResult {
  KqvReadStatus status = KqvReadStatus::Read;
  Messages messages;  // to be shown in order
};

// Bytes every key of an object of `kind` takes in the file.
int KqvKeyBytes(int32_t kind);

// Fills `movie`, which holds the default movie, from the bytes of a KQV file; `displayName` is the
// file's name in UTF-8 for the messages. Fields the bytes do not reach keep their values. Counts
// beyond the tables are cut to them: keys past the 16th, objects past the 82nd and sound or
// subtitle entries past the 15th are read past and dropped; strings keep their first 255 bytes.
KqvReadResult ReadKqv(Movie& movie, std::span<const uint8_t> bytes, std::string_view displayName);

}  // namespace kq
