// Start-up and shut-down of the sound-effect and music services.
#pragma once

namespace kq {

class Mixer;
class MidiSynth;
class VideoDecoder;
struct MediaState;

// Connects the music players to the mixer: the MIDI sequencing (when a synthesiser is given) as
// its MIDI source, the video decoder's sound (when one is given) as its video source. Called once
// by start-up; later calls do nothing.
void InitialiseMedia(MediaState& media, Mixer& mixer, MidiSynth* midiSynth, VideoDecoder* videoDecoder);

// Closes an open clip and takes the sources off the mixer; called when the state is destroyed.
void ShutdownMedia(MediaState& media, Mixer& mixer, VideoDecoder* videoDecoder);

}  // namespace kq
