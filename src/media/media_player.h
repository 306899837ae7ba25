// The media window: plays MIDI music and video clips (AVI, MPG, WMV and ASX playlists), loops by
// its stop notification, and covers the scene with the clip's picture.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Closes what the window has open, then opens `file` (cp932, through the file system) and plays it.
// True when it plays; false, with the window closed again, when the file cannot be opened or played
// (nothing is reported). The video flag (and app.videoPlaying) is set when the name's extension is
// exactly "ASX", "AVI", "MPG" or "WMV".
bool MediaPlay(AppState& app, std::string_view file, bool loop);

// Stops and closes the window if it exists; clears the playing and video flags.
void MediaClose(AppState& app);

// The window's stop notification: the file plays again when the loop flag is set, else the window
// closes. Ignored when no window exists.
void HandleMediaStopped(AppState& app);

// Called by the main loop on every pass: brings a video to the clock's time and gives the stop
// notification when the open clip or MIDI file has ended.
void UpdateMedia(AppState& app);

// Whether the window shows a clip: its picture covers the client area, whatever the name's case.
bool MediaShowsClip(const AppState& app);

// A movie's music: always the media window, looping.
inline bool StartMovieMusic(AppState& app, std::string_view file) { return MediaPlay(app, file, true); }

// The video-flag rule: the text after the name's last dot (from the second character when the name
// has no dot) is exactly "ASX", "AVI", "MPG" or "WMV".
bool IsVideoName(std::string_view file);

}  // namespace kq
