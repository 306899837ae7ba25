// Start-up of the sound-effect and music services.
#pragma once

namespace kq {

struct AppState;

void InitialiseMedia(AppState& app);

}  // namespace kq
