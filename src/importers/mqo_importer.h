// Imports an MQO model file into a model slot.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// True on success; false when the file cannot be opened or its header does not match.
bool ImportMqo(AppState& app, int slot, std::string_view fileName);

}  // namespace kq
