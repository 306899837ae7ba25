// The JSON state report of a headless run: a stable object, one section per capability.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "headless/headless_shell.h"

namespace kq {

struct AppState;

nlohmann::json BuildStateReport(const AppState& app, const std::vector<RecordedMessage>& messages);

}  // namespace kq
