// The image slots scripts, movies and the MX importer load pictures into.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

constexpr int MAX_IMAGE_SLOTS = 1024;

void LoadImageSlot(AppState& app, int slot, std::string_view fileName);

}  // namespace kq
