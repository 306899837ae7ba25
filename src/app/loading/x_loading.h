// Loading an X model into a model slot around the pure X reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kq {

struct AppState;

constexpr int X_LOAD_OK = 1;
constexpr int X_LOAD_REFUSED = -1;  // the file holds no mesh that can be loaded

// Re-initialises `slot` with the full-capacity record read from `bytes` (the file `fileName`,
// cp932) and loads its first texture. X_LOAD_OK on success; X_LOAD_REFUSED leaves the slot with
// the empty full-capacity model.
int LoadXModel(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);

}  // namespace kq
