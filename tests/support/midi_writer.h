// Builds standard MIDI files (and their RMID wrapping) from plain event lists, including damaged
// ones: tracks without an end, declared lengths that differ from the bytes written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kq::testing {

struct MidiTrackEvent {
  uint32_t delta = 0;          // ticks since the previous event
  std::vector<uint8_t> bytes;  // the message as stored (status byte included unless running status)
};

struct MidiTrack {
  std::vector<MidiTrackEvent> events;
  bool endOfTrack = true;                // an end-of-track meta event after the events
  uint32_t endDelta = 0;                 // its delta
  std::optional<uint32_t> declaredSize;  // written as the chunk size instead of the real one
};

std::vector<uint8_t> MidiVariableLength(uint32_t value);

// Messages: note on/off (channel 0..15), a tempo meta event, a sysex message.
std::vector<uint8_t> MidiNoteOn(int channel, int key, int velocity);
std::vector<uint8_t> MidiNoteOff(int channel, int key);
std::vector<uint8_t> MidiTempoEvent(uint32_t microsecondsPerQuarter);
std::vector<uint8_t> MidiSysex(std::span<const uint8_t> bodyWithoutF0);

// "MThd" (format, track count = tracks.size() unless `declaredTracks`, division), then the tracks.
std::vector<uint8_t> WriteMidiFile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks,
                                   std::optional<uint16_t> declaredTracks = std::nullopt);

// "RIFF", size, "RMID", then a "data" chunk holding the file.
std::vector<uint8_t> WrapRmid(std::span<const uint8_t> smf);

// Format 0, 96 ticks a quarter: `notes` quarter notes (key 60 + i, each held a quarter) on
// `channel`, at `tempo` microseconds a quarter (set by a tempo event at tick 0).
std::vector<uint8_t> QuarterNoteSong(int notes, int channel = 0, uint32_t tempo = 500000);

}  // namespace kq::testing
