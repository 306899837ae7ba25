// Reads standard MIDI files (and the RIFF "RMID" wrapping of one) into a song: the events of all
// tracks merged in time order, with their times in microseconds from the tempo map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kq {

// A file with more events than this, or bigger than this, is refused.
constexpr size_t MIDI_MAX_EVENTS = size_t{1} << 21;
constexpr uint64_t MIDI_MAX_FILE_BYTES = uint64_t{16} << 20;
// Tempo of a song before its first tempo event: 120 quarter notes a minute.
constexpr uint32_t MIDI_DEFAULT_TEMPO = 500000;
constexpr uint8_t MIDI_SYSEX = 0xF0;

struct MidiEvent {
  uint64_t tick = 0;
  double microseconds = 0.0;  // from the start of the song
  uint8_t status = 0;         // a channel message 0x80..0xEF (command and channel), or MIDI_SYSEX
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t sysexOffset = 0;  // MIDI_SYSEX: the bytes after F0 (without the closing F7) in sysexBytes
  uint32_t sysexLength = 0;
};

struct MidiTempo {
  uint64_t tick = 0;
  double microseconds = 0.0;
  uint32_t microsecondsPerQuarter = MIDI_DEFAULT_TEMPO;
};

struct MidiSong {
  uint16_t format = 0;
  uint16_t trackCount = 0;
  uint32_t ticksPerQuarter = 0;      // 0 when the file counts time in SMPTE frames
  double smpteTicksPerSecond = 0.0;  // used when ticksPerQuarter is 0
  std::vector<MidiEvent> events;     // by time; events of the same tick in track order
  std::vector<MidiTempo> tempos;     // by tick; the first is at tick 0
  std::vector<uint8_t> sysexBytes;
  uint64_t endTick = 0;  // where the longest track ends (its end-of-track event, or its last event)
  double endMicroseconds = 0.0;
};

// True when the first bytes of a file are those of a MIDI file: "MThd", or "RIFF" with "RMID".
bool LooksLikeMidi(std::span<const uint8_t> head);

// Fills `song` from a file image. False, with `song` emptied, when the bytes are not a complete
// MIDI file: no header, a division of 0, a chunk or an event running past the end of its bytes,
// fewer tracks than the header declares, a data byte where a status is needed, a system message
// other than sysex and meta events, or more than MIDI_MAX_EVENTS events.
bool ReadMidiFile(std::span<const uint8_t> bytes, MidiSong& song);

// Microseconds from the start at `tick`, and the tick reached after `microseconds` (fractional).
double MidiTickTime(const MidiSong& song, double tick);
double MidiTimeTick(const MidiSong& song, double microseconds);

// The time of the first beat (quarter note) at or after `microseconds`, by the tempo in force.
// Songs timed in SMPTE frames count a beat every half second.
double MidiNextBeatTime(const MidiSong& song, double microseconds);

}  // namespace kq
