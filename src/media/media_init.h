// Start-up and shut-down of the sound-effect and music services.
#pragma once

namespace kq {

class Mixer;
class MidiSynth;
class VideoDecoder;
struct MediaState;

// Connects the music players to the mixer: the MIDI sequencing (when a synthesiser is given) as
// its MIDI source, the video decoder's sound (when one is given) as its video source. Neither
// backend is started here: the synthesiser gets ready at the first song, the decoder at the first
// clip. `soundCardPullsMixer`: songs wait for a synthesiser still getting ready, rather than the
// mixer. Called once by start-up; later calls do nothing.
void InitialiseMedia(MediaState& media, Mixer& mixer, MidiSynth* midiSynth, VideoDecoder* videoDecoder,
                     bool soundCardPullsMixer = false);

// Closes an open clip and takes the sources off the mixer; called when the state is destroyed.
void ShutdownMedia(MediaState& media, Mixer& mixer, VideoDecoder* videoDecoder);

}  // namespace kq
