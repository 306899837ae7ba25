// Loads the textures a model record names into its slot's texture handles.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads `fileName` into texture handle `textureIndex` (below 128) of the slot and stores the
// image's size in the record's texture entry.
void LoadModelTexture(AppState& app, int slot, int textureIndex, std::string_view fileName);

}  // namespace kq
