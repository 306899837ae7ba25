// Loads an X model file into a model slot: the file's static mesh becomes a full-capacity record
// with one group and the first textured material's texture.
#pragma once

#include <string_view>

namespace kq {

struct AppState;
struct ModelRecord;
struct XMesh;

constexpr int X_LOAD_OK = 1;
constexpr int X_LOAD_UNREADABLE = 0;  // the file cannot be read
constexpr int X_LOAD_REFUSED = -1;    // the file holds no mesh that can be loaded

// Scale from X model units to the player's.
constexpr float X_POSITION_SCALE = 5.0f;
// Most materials whose textures are taken, and most vertices and indices taken from the mesh.
constexpr int X_MATERIALS_TAKEN = 128;
constexpr int X_INDICES_TAKEN = 40000;

// X_LOAD_OK on success, else a failure code; the slot then keeps the empty full-capacity model.
int LoadXModel(AppState& app, int slot, std::string_view fileName);

// Fills a fresh full-capacity record from a mesh: texture names, white vertices scaled by
// X_POSITION_SCALE, triangles in group 0, and the group's texture when one is named. Loads no
// image; the caller loads texture entry 1 when it is used.
void ConvertXMesh(const XMesh& mesh, std::string_view fileName, ModelRecord& record);

}  // namespace kq
