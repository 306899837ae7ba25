// Reads a KQS program file into an in-memory program.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/message.h"
#include "formats/script_program.h"

namespace kq {

struct KqsReadResult {
  // Never null: the fully reset program (main procedure "メイン", no variables) filled from the
  // bytes as far as they go.
  std::unique_ptr<ScriptProgram> program;
  // None for now: every file is read as far as it goes without a word.
  Messages messages;
};

// Reads the bytes of a KQS file; `displayName` is the file's name in UTF-8 for messages. Fields
// past the end of the bytes keep the values of the reset program; counts and lengths beyond the
// tables never write outside them.
KqsReadResult ReadKqs(std::span<const uint8_t> bytes, std::string_view displayName);

}  // namespace kq
