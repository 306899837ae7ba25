// Loading a KQP model into a model slot around the pure KQP reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kq {

struct AppState;

// Re-initialises `slot` with the record read from `bytes` (the file `fileName`, cp932), shows the
// reader's messages, then computes the normals and loads the textures and sounds the model names.
// False when the version is refused (the slot then holds the fresh record), true otherwise.
bool LoadKqpModel(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);

}  // namespace kq
