// MIDI file writer.
#include "support/midi_writer.h"

namespace kq::testing {
namespace {

// Builds MIDI files in memory. The message functions return the bytes of a single event, which
// callers place in a track with a delta time; WriteMidiFile joins deltas and messages into track
// chunks behind the file header, and WrapRmid can put the result in a RIFF container. Numbers in
// the MIDI part are big-endian, those of the RIFF wrapper little-endian.
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

// Splits the value into 7-bit groups, lowest first, then emits them in reverse with the top bit
// set on all but the last. 200 gives 0x48, then 0x81, and is written 81 48. Zero still yields one
// byte, and five groups are enough for 32 bits.
std::vector<uint8_t> MidiVariableLength(uint32_t value) {
  uint8_t reversed[5] = {};
  int count = 0;
  reversed[count++] = static_cast<uint8_t>(value & 0x7F);
  while ((value >>= 7) != 0 && count < 5) reversed[count++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
  std::vector<uint8_t> out;
  for (int i = count - 1; i >= 0; --i) out.push_back(reversed[i]);
  return out;
}

// The channel is merged into the low half of the status byte, so a value above 15 would alter the
// message type.
std::vector<uint8_t> MidiNoteOn(int channel, int key, int velocity) {
  return {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}

std::vector<uint8_t> MidiNoteOff(int channel, int key) {
  return {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0};
}

std::vector<uint8_t> MidiTempoEvent(uint32_t microsecondsPerQuarter) {
  std::vector<uint8_t> out = {0xFF, 0x51, 0x03};
  // Three bytes keep the low 24 bits: 500000 is 0x07A120 and is written 07 A1 20.
  AppendBigEndian(out, microsecondsPerQuarter, 3);
  return out;
}

std::vector<uint8_t> MidiSysex(std::span<const uint8_t> body) {
  std::vector<uint8_t> out = {0xF0};
  // The length includes the closing F7, so a body of 4 bytes is stated as 5.
  std::vector<uint8_t> length = MidiVariableLength(static_cast<uint32_t>(body.size() + 1));
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0xF7);
  return out;
}

std::vector<uint8_t> WriteMidiFile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks,
                                   std::optional<uint16_t> declaredTracks) {
  std::vector<uint8_t> out;
  AppendTag(out, "MThd");
  // The header's length: three 16-bit fields.
  AppendBigEndian(out, 6, 4);
  AppendBigEndian(out, format, 2);
  AppendBigEndian(out, declaredTracks.value_or(static_cast<uint16_t>(tracks.size())), 2);
  AppendBigEndian(out, division, 2);
  for (const MidiTrack& track : tracks) {
    std::vector<uint8_t> body;
    for (const MidiTrackEvent& event : track.events) {
      std::vector<uint8_t> delta = MidiVariableLength(event.delta);
      body.insert(body.end(), delta.begin(), delta.end());
      body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    if (track.endOfTrack) {
      std::vector<uint8_t> delta = MidiVariableLength(track.endDelta);
      body.insert(body.end(), delta.begin(), delta.end());
      for (uint8_t byte : {0xFF, 0x2F, 0x00}) body.push_back(byte);
    }
    AppendTag(out, "MTrk");
    // A declared size replaces just this number; the body is still written whole, so the two can
    // disagree.
    AppendBigEndian(out, track.declaredSize.value_or(static_cast<uint32_t>(body.size())), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

std::vector<uint8_t> WrapRmid(std::span<const uint8_t> smf) {
  std::vector<uint8_t> out;
  auto appendLittle = [&out](uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  uint32_t padded = static_cast<uint32_t>(smf.size() + (smf.size() & 1));
  AppendTag(out, "RIFF");
  // Counts "RMID" (4), the data chunk's header (8) and the padded file: 23 bytes of MIDI give 4 +
  // 8 + 24 = 36. The data chunk itself states the unpadded 23.
  appendLittle(4 + 8 + padded);
  AppendTag(out, "RMID");
  AppendTag(out, "data");
  appendLittle(static_cast<uint32_t>(smf.size()));
  out.insert(out.end(), smf.begin(), smf.end());
  if (smf.size() & 1) out.push_back(0);
  return out;
}

std::vector<uint8_t> QuarterNoteSong(int notes, int channel, uint32_t tempo) {
  MidiTrack track;
  track.events.push_back({0, MidiTempoEvent(tempo)});
  for (int i = 0; i < notes; ++i) {
    // Each note starts at the tick where the previous one ends, so n notes last 96 * n ticks. Keys
    // climb from 60 and stay within MIDI's 127 for up to 68 notes.
    track.events.push_back({0, MidiNoteOn(channel, 60 + i, 100)});
    track.events.push_back({96, MidiNoteOff(channel, 60 + i)});
  }
  return WriteMidiFile(0, 96, {track});
}

}  // namespace kq::testing
