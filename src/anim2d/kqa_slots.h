// The eight 2D-animation slots.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

constexpr int MAX_KQA_SLOTS = 8;

bool LoadKqa(AppState& app, int slot, std::string_view fileName);
void SetKqaPosition(AppState& app, int slot, float x, float y);

}  // namespace kq
