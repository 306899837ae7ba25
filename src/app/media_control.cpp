// The media window's context on the application state.
#include "app/media_control.h"

#include "app/app_state.h"
#include "media/media_state.h"

namespace kq {

// Lets the media player work on the application state by building a fresh context for each call.
// The media, mixer, files and clock pointers are dereferenced here and must be set, while the
// video decoder is handed on as it is. The callback holds app by reference, so a context must not
// outlive it.
MediaContext MediaContextOf(AppState& app) {
  return MediaContext{*app.media, *app.mixer, *app.files, *app.clock, app.videoDecoder, [&app] {
                        app.videoPlaying = app.media->video;
                        RestartFrameClock(app.frame, *app.clock);
                      }};
}

bool MediaPlay(AppState& app, std::string_view file, bool loop) {
  MediaContext context = MediaContextOf(app);
  return MediaPlay(context, file, loop);
}

void MediaClose(AppState& app) {
  MediaContext context = MediaContextOf(app);
  MediaClose(context);
}

void HandleMediaStopped(AppState& app) {
  MediaContext context = MediaContextOf(app);
  HandleMediaStopped(context);
}

void UpdateMedia(AppState& app) {
  MediaContext context = MediaContextOf(app);
  UpdateMedia(context);
}

// Movie music is always started looping, whatever movieLoop says.
bool StartMovieMusic(AppState& app, std::string_view file) { return MediaPlay(app, file, true); }

}  // namespace kq
