// Dumps of the sound and media files: WAV clips, MIDI songs and ASX playlists.
#include <algorithm>
#include <string>
#include <string_view>

#include "base/native_file_system.h"
#include "formats/asx_playlist.h"
#include "formats/midi_file.h"
#include "formats/sound_clip.h"
#include "formats/wav_reader.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {

// Reads sound and media files and reports what they contain and whether they would play. Each
// function refuses with a reason as soon as its file cannot be used, and fields written before
// that point stay in the output. WAV and MIDI files are parsed into a clip or a song and
// summarised, while a playlist is followed to the one file it refers to.
void DumpWav(std::span<const uint8_t> bytes, const DumpOptions&, DumpOutput& out) {
  SoundClip clip;
  if (!ReadWav(bytes, clip)) {
    out.refused = true;
    out.reason = "not a sound: no RIFF/WAVE header, or no data chunk the chunk walk reaches";
    return;
  }
  const WaveFormat& f = clip.format;
  out.fields["format"] = {{"formatTag", f.formatTag},
                          {"channels", f.channels},
                          {"samplesPerSecond", f.samplesPerSecond},
                          {"averageBytesPerSecond", f.averageBytesPerSecond},
                          {"blockAlignment", f.blockAlignment},
                          {"bitsPerSample", f.bitsPerSample}};
  out.fields["dataSize"] = clip.dataSize;
  out.fields["frames"] = clip.frameCount;
  // Dividing as double keeps the fraction: 22050 frames at 44100 per second give 0.5. A rate of 0
  // gives 0 instead of a division by zero.
  out.fields["duration"] = f.samplesPerSecond > 0 ? static_cast<double>(clip.frameCount) / f.samplesPerSecond : 0.0;
  const bool playable = SoundClipPlayable(clip);
  out.fields["playable"] = playable;
  if (!playable) {
    // The slot takes the clip, but it never sounds.
    out.refused = true;
    out.reason = "the sound loads but does not play: no frames, or a format the mixer does not take";
  }
}

void DumpMidi(std::span<const uint8_t> bytes, const DumpOptions& options, DumpOutput& out) {
  // The size is checked before parsing, so an oversized file is never handed to the reader.
  if (bytes.size() > MIDI_MAX_FILE_BYTES) {
    out.refused = true;
    out.reason = "larger than the player reads";
    return;
  }
  MidiSong song;
  if (!ReadMidiFile(bytes, song)) {
    out.refused = true;
    out.reason = "not a complete MIDI file";
    return;
  }
  size_t noteOn = 0, noteOff = 0, keyPressure = 0, control = 0, program = 0, channelPressure = 0, pitch = 0,
         sysex = 0;
  size_t channels[16] = {};
  for (const MidiEvent& event : song.events) {
    // System exclusive events belong to no channel, so they are counted and skipped before the low
    // four bits are taken as a channel number.
    if (event.status == MIDI_SYSEX) {
      ++sysex;
      continue;
    }
    // A channel status packs two values: 0x93 is channel 3 in the low four bits and note on, 0x90,
    // in the high four.
    ++channels[event.status & 0x0F];
    switch (event.status & 0xF0) {
      case 0x80:
        ++noteOff;
        break;
      case 0x90:
        // A note on of velocity 0 ends the note.
        ++(event.data2 == 0 ? noteOff : noteOn);
        break;
      case 0xA0:
        ++keyPressure;
        break;
      case 0xB0:
        ++control;
        break;
      case 0xC0:
        ++program;
        break;
      case 0xD0:
        ++channelPressure;
        break;
      case 0xE0:
        ++pitch;
        break;
      default:
        // An event of another kind is in none of the named counts, but it is still in the total
        // and in its channel's count.
        break;
    }
  }
  out.fields["format"] = song.format;
  out.fields["tracks"] = song.trackCount;
  out.fields["division"] = {{"ticksPerQuarter", song.ticksPerQuarter}, {"smpteTicksPerSecond", song.smpteTicksPerSecond}};
  out.fields["events"] = {{"total", song.events.size()}, {"noteOn", noteOn},
                          {"noteOff", noteOff},          {"keyPressure", keyPressure},
                          {"controlChange", control},    {"programChange", program},
                          {"channelPressure", channelPressure}, {"pitchBend", pitch},
                          {"sysex", sysex}};
  Json perChannel = Json::array();
  for (size_t count : channels) perChannel.push_back(count);
  out.fields["channelEvents"] = std::move(perChannel);
  out.fields["tempos"] = Array(static_cast<int64_t>(song.tempos.size()), options, [&](size_t i) {
    return Json{{"tick", song.tempos[i].tick}, {"microsecondsPerQuarter", song.tempos[i].microsecondsPerQuarter}};
  });
  out.fields["endTick"] = song.endTick;
  // Microseconds to seconds in floating point: 2500000 becomes 2.5.
  out.fields["duration"] = song.endMicroseconds / 1e6;
}

void DumpAsx(std::span<const uint8_t> bytes, const DumpOptions& options, DumpOutput& out) {
  if (bytes.size() > ASX_MAX_BYTES) {
    out.refused = true;
    out.reason = "larger than the player reads";
    return;
  }
  // The bytes have no terminating zero, so the view is given their length explicitly. The result
  // is held as a string of its own.
  std::string reference = FirstAsxReference(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  out.fields["reference"] = reference;
  if (reference.empty()) {
    out.refused = true;
    out.reason = "no <ref> in the first <entry>: nothing plays";
    return;
  }
  if (reference.find("://") != std::string::npos) {
    out.refused = true;
    out.reason = "the reference is an address: nothing plays";
    return;
  }
  // Without a folder to search from, the dump ends unrefused and has no referenceFound field.
  if (options.directory.empty()) return;
  // The reference is looked up from the playlist's folder, the way the media window does it.
  bool absolute = reference[0] == '\\' || reference[0] == '/' || (reference.size() >= 2 && reference[1] == ':');
  NativeFileSystem files(options.directory);
  // An absolute reference is used as it stands, such as one with a colon as its second character.
  // Otherwise "music/a.mid" in folder "d" becomes "d/music/a.mid". The empty reference was turned
  // away earlier, so looking at its first character is valid.
  std::string candidate = absolute ? reference : options.directory + "/" + reference;
  const bool found = files.FileExists(candidate);
  out.fields["referenceFound"] = found;
  if (!found) {
    out.refused = true;
    out.reason = "the file the reference names is not there: nothing plays";
  }
}

}  // namespace kq::dump
