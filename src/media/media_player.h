// The media window: plays MIDI music and video clips (AVI, MPG, WMV and ASX playlists), loops by
// its stop notification, and covers the scene with the clip's picture.
#pragma once

#include <functional>
#include <string_view>

namespace kq {

class Clock;
class FileSystem;
class Mixer;
class VideoDecoder;
struct MediaState;

// What the media window works on.
struct MediaContext {
  MediaState& media;
  Mixer& mixer;  // a clip's sound is made at its output rate
  const FileSystem& files;
  Clock& clock;                // a clip's pictures follow it
  VideoDecoder* videoDecoder;  // none: clips do not open
  // Called each time the playing and video flags have just been set or cleared (the caller mirrors
  // the video flag and restarts its frame clock there); may be empty.
  std::function<void()> flagsChanged;
};

// Closes what the window has open, then opens `file` (cp932, through the file system) and plays it.
// True when it plays; false, with the window closed again, when the file cannot be opened or played
// (nothing is reported). The video flag is set when the name's extension is exactly "ASX", "AVI",
// "MPG" or "WMV".
bool MediaPlay(MediaContext& context, std::string_view file, bool loop);

// Stops and closes the window if it exists; clears the playing and video flags.
void MediaClose(MediaContext& context);

// The window's stop notification: the file plays again when the loop flag is set, else the window
// closes. Ignored when no window exists.
void HandleMediaStopped(MediaContext& context);

// Called by the main loop on every pass: brings a video to the clock's time and gives the stop
// notification when the open clip or MIDI file has ended.
void UpdateMedia(MediaContext& context);

// Whether the window shows a clip: its picture covers the client area, whatever the name's case.
bool MediaShowsClip(const MediaState& media);

// A movie's music: always the media window, looping.
inline bool StartMovieMusic(MediaContext& context, std::string_view file) {
  return MediaPlay(context, file, true);
}

// The video-flag rule: the text after the name's last dot (from the second character when the name
// has no dot) is exactly "ASX", "AVI", "MPG" or "WMV".
bool IsVideoName(std::string_view file);

}  // namespace kq
