// Loads the textures a model record names into its slot's texture handles.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads `fileName` into texture handle `textureIndex` of the slot and stores the image's own size
// in the record's texture entry; (0, 0) when no texture could be made. Indices outside 0..127,
// empty slots and empty names are ignored.
void LoadModelTexture(AppState& app, int slot, int textureIndex, std::string_view fileName);

// Whether texture entry `textureIndex` of the slot's model was loaded: its texture exists, or,
// for a player without a device, its file was decoded (the entry then holds its size).
bool ModelTextureLoaded(const AppState& app, int slot, int textureIndex);

}  // namespace kq
