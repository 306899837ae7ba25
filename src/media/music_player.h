// The music player: MIDI files played without a window, repeating forever or once, switched and
// stopped at the next beat.
#pragma once

#include <string_view>

namespace kq {

class FileSystem;
struct MediaState;

// Plays `file` (cp932, through the file system) unless it is the file already asked for, which then
// keeps playing. The new song starts at the next beat of the one playing (at once when none is);
// `loop` repeats it forever. A file that cannot be read as MIDI plays nothing (what played stops at
// its next beat) but is remembered, so asking for it again does nothing. Without a synthesiser
// nothing happens.
void MusicPlay(MediaState& media, const FileSystem& files, std::string_view file, bool loop);

// When a file is set: forgets it and stops the music at the next beat.
void MusicStop(MediaState& media);

// The standard-MIDI rule: ".mid" or ".rmi" (lower case) anywhere in the name.
bool IsStandardMidiName(std::string_view file);

}  // namespace kq
