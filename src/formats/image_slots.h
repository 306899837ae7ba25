// The image slots scripts, movies and the MX importer load pictures into.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

constexpr int MAX_IMAGE_SLOTS = 1024;

void LoadImageSlot(AppState& app, int slot, std::string_view fileName);

// The size of the image a slot refers to: (0, 0) and false unless the slot's last load succeeded.
bool ImageSlotSize(const AppState& app, int slot, float& width, float& height);

}  // namespace kq
