// The media window on the application state: its context built from the state's tables, with the
// video flag mirrored into app.videoPlaying and the frame clock restarted whenever the window's
// flags change.
#pragma once

#include <string_view>

#include "media/media_player.h"

namespace kq {

struct AppState;

MediaContext MediaContextOf(AppState& app);

bool MediaPlay(AppState& app, std::string_view file, bool loop);
void MediaClose(AppState& app);
void HandleMediaStopped(AppState& app);
void UpdateMedia(AppState& app);
bool StartMovieMusic(AppState& app, std::string_view file);

}  // namespace kq
