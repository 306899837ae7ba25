// The music player.
#include "media/music_player.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/midi_file.h"
#include "media/media_state.h"

namespace kq {

// Turns a request for a song into a start or stop of the music player's MIDI, both timed to the
// next beat. The name held in `media.musicFile` decides whether a request is new, and MusicStop
// clears it so that the same file can be asked for again.
bool IsStandardMidiName(std::string_view file) {
  return file.find(".mid") != std::string_view::npos || file.find(".rmi") != std::string_view::npos;
}

void MusicPlay(MediaState& media, const FileSystem& files, std::string_view file, bool loop) {
  if (!media.midi) return;
  // Cut before the comparison, so an overlong name matches its stored form and does not restart
  // the song on each call.
  std::string_view kept = file.substr(0, std::min(file.size(), MEDIA_NAME_CAPACITY - 1));
  if (kept == FieldText(media.musicFile)) return;
  CopyToField(media.musicFile, kept);
  std::string path = files.FileExists(kept) ? files.Resolve(kept) : std::string();
  std::unique_ptr<FileStream> stream = path.empty() ? nullptr : files.OpenFile(path);
  bool small = stream && stream->Size() <= MIDI_MAX_FILE_BYTES;
  std::vector<uint8_t> bytes;
  auto song = std::make_shared<MidiSong>();
  // `small` is false for a null stream, so the order of these tests guards the dereference.
  if (!small || !ReadRest(*stream, bytes) || !ReadMidiFile(bytes, *song)) {
    media.midi->Stop(MIDI_PLAYER_MUSIC, true);
    return;
  }
  // A standard MIDI file starts from the General MIDI defaults; other songs keep the channels as
  // they were left.
  media.midi->Start(MIDI_PLAYER_MUSIC, std::move(song), loop, IsStandardMidiName(kept), true);
}

void MusicStop(MediaState& media) {
  if (!media.midi || media.musicFile[0] == '\0') return;
  media.musicFile[0] = '\0';
  media.midi->Stop(MIDI_PLAYER_MUSIC, true);
}

}  // namespace kq
