// Imports a DXF model file into a model slot.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// True on success; false when the file cannot be opened or holds no complete 3DFACE.
bool ImportDxf(AppState& app, int slot, std::string_view fileName);

}  // namespace kq
