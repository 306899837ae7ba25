// The start most loads share: the file a content name stands for, read whole, or the message why not.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kq {

struct AppState;

// Reads `fileName` (cp932) through the player's file system into `bytes`. False, with the message
// shown, when the name is empty or the file cannot be read.
bool ReadContentFile(AppState& app, std::string_view fileName, std::vector<uint8_t>& bytes);

}  // namespace kq
