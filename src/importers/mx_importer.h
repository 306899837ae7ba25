// Imports an MX model file into a model slot.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

void ImportMx(AppState& app, int slot, std::string_view fileName);

}  // namespace kq
