// Sound and music services: the mixer's sources.
#include "media/media_init.h"

#include <memory>

#include "media/media_state.h"
#include "media/midi_music.h"
#include "media/mixer.h"

namespace kq {

// Hooks the MIDI sequencer and the clip sound into the mixer as sources and unhooks them again;
// the sequencer belongs to the media state, while the synthesiser and decoder come from the
// caller.
void InitialiseMedia(MediaState& media, Mixer& mixer, MidiSynth* midiSynth, VideoDecoder* videoDecoder,
                     bool soundCardPullsMixer) {
  if (media.initialised) return;
  media.initialised = true;
  if (midiSynth != nullptr) {
    media.midi = std::make_unique<MidiMusic>(midiSynth, mixer.OutputRate());
    media.midi->SetWaitForSynth(!soundCardPullsMixer);
    mixer.SetSource(MIXER_SOURCE_MIDI, media.midi.get());
  }
  if (videoDecoder != nullptr) mixer.SetSource(MIXER_SOURCE_VIDEO, videoDecoder->Sound());
}

void ShutdownMedia(MediaState& media, Mixer& mixer, VideoDecoder* videoDecoder) {
  if (media.windowOpen && media.content == MediaContent::Video && videoDecoder != nullptr) {
    videoDecoder->Close();
  }
  // The mixer was given a plain pointer to the sequencer, so it has to let go before the state
  // frees it.
  mixer.SetSource(MIXER_SOURCE_MIDI, nullptr);
  mixer.SetSource(MIXER_SOURCE_VIDEO, nullptr);
}

}  // namespace kq
