// Sound and music services: the mixer's sources.
#include "media/media_init.h"

#include <memory>

#include "app/app_state.h"
#include "media/media_state.h"
#include "media/midi_music.h"
#include "media/mixer.h"

namespace kq {

void InitialiseMedia(AppState& app) {
  MediaState& media = *app.media;
  if (media.initialised) return;
  media.initialised = true;
  if (app.midiSynth != nullptr) {
    media.midi = std::make_unique<MidiMusic>(app.midiSynth, app.mixer->OutputRate());
    app.mixer->SetSource(MIXER_SOURCE_MIDI, media.midi.get());
  }
  if (app.videoDecoder != nullptr) app.mixer->SetSource(MIXER_SOURCE_VIDEO, app.videoDecoder->Sound());
}

void ShutdownMedia(AppState& app) {
  if (!app.media || !app.mixer) return;
  if (app.media->windowOpen && app.media->content == MediaContent::Video && app.videoDecoder != nullptr) {
    app.videoDecoder->Close();
  }
  app.mixer->SetSource(MIXER_SOURCE_MIDI, nullptr);
  app.mixer->SetSource(MIXER_SOURCE_VIDEO, nullptr);
}

}  // namespace kq
