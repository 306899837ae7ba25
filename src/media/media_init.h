// Start-up and shut-down of the sound-effect and music services.
#pragma once

namespace kq {

struct AppState;

// Connects the music players to the mixer: the MIDI sequencing (when a synthesiser was given) as
// its MIDI source, the video decoder's sound as its video source. Called once by start-up; later
// calls do nothing.
void InitialiseMedia(AppState& app);

// Closes an open clip and takes the sources off the mixer; called when the state is destroyed.
void ShutdownMedia(AppState& app);

}  // namespace kq
