// Imports a ROK model file into a model slot.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// True on success; false when the file cannot be opened or breaks the layout.
bool ImportRok(AppState& app, int slot, std::string_view fileName);

}  // namespace kq
