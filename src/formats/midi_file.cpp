// MIDI file reader: the RMID unwrapping, the header and track chunks, the event stream of each
// track (running status, sysex and meta events), the merge of the tracks and the tempo map.
#include "formats/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/binary_reader.h"

namespace kq {
namespace {

constexpr size_t CHUNK_HEADER_SIZE = 8;
constexpr uint8_t META_EVENT = 0xFF;
constexpr uint8_t SYSEX_ESCAPE = 0xF7;
constexpr uint8_t META_END_OF_TRACK = 0x2F;
constexpr uint8_t META_TEMPO = 0x51;

bool ReadBigEndian(BinaryReader& reader, int bytes, uint32_t& out) {
  uint8_t buffer[4] = {};
  if (!reader.ReadBytes(buffer, static_cast<size_t>(bytes))) return false;
  out = 0;
  for (int i = 0; i < bytes; ++i) out = out << 8 | buffer[i];
  return true;
}

// A variable-length quantity: at most four bytes of seven bits each.
bool ReadVariableLength(BinaryReader& reader, uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = 0;
    if (!reader.ReadU8(byte)) return false;
    out = out << 7 | (byte & 0x7Fu);
    if ((byte & 0x80u) == 0) return true;
  }
  return false;
}

// The standard MIDI file inside an RMID file's "data" chunk, or the bytes themselves.
bool UnwrapRiff(std::span<const uint8_t> bytes, std::span<const uint8_t>& smf) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
    smf = bytes;
    return true;
  }
  if (std::memcmp(bytes.data() + 8, "RMID", 4) != 0) return false;
  size_t position = 12;
  while (bytes.size() - position >= CHUNK_HEADER_SIZE) {
    const uint8_t* header = bytes.data() + position;
    uint32_t size = static_cast<uint32_t>(header[4] | header[5] << 8 | header[6] << 16) |
                    static_cast<uint32_t>(header[7]) << 24;
    size_t body = position + CHUNK_HEADER_SIZE;
    if (size > bytes.size() - body) return false;
    if (std::memcmp(header, "data", 4) == 0) {
      smf = bytes.subspan(body, size);
      return true;
    }
    position = body + size + (size & 1u);
    if (position > bytes.size()) return false;
  }
  return false;
}

struct TrackReader {
  MidiSong& song;
  std::vector<MidiTempo>& tempoEvents;

  bool AddEvent(const MidiEvent& event) {
    if (song.events.size() >= MIDI_MAX_EVENTS) return false;
    song.events.push_back(event);
    return true;
  }

  // A channel message whose status is known and whose first data byte may already be read (running
  // status).
  bool ReadChannelMessage(BinaryReader& reader, uint64_t tick, uint8_t status, int firstData) {
    uint8_t command = status & 0xF0;
    int count = (command == 0xC0 || command == 0xD0) ? 1 : 2;
    uint8_t data[2] = {};
    int start = 0;
    if (firstData >= 0) {
      data[0] = static_cast<uint8_t>(firstData);
      start = 1;
    }
    for (int i = start; i < count; ++i) {
      if (!reader.ReadU8(data[i]) || data[i] >= 0x80) return false;
    }
    MidiEvent event;
    event.tick = tick;
    event.status = status;
    event.data1 = data[0];
    event.data2 = data[1];
    return AddEvent(event);
  }

  // A meta event (its type byte next); sets `ended` at the end-of-track event.
  bool ReadMeta(BinaryReader& reader, uint64_t tick, bool& ended) {
    uint8_t type = 0;
    uint32_t length = 0;
    if (!reader.ReadU8(type) || !ReadVariableLength(reader, length) || length > reader.Remaining())
      return false;
    if (type == META_TEMPO && length >= 3) {
      uint8_t tempo[3] = {};
      reader.ReadBytes(tempo, 3);
      reader.Skip(length - 3);
      uint32_t value = static_cast<uint32_t>(tempo[0] << 16 | tempo[1] << 8 | tempo[2]);
      if (value > 0) tempoEvents.push_back({tick, 0.0, value});
    } else {
      reader.Skip(length);
    }
    ended = type == META_END_OF_TRACK;
    return true;
  }

  // A sysex message (F0) is kept without its closing F7; escaped bytes (F7) are not sent.
  bool ReadSysex(BinaryReader& reader, uint64_t tick, uint8_t status) {
    uint32_t length = 0;
    if (!ReadVariableLength(reader, length) || length > reader.Remaining()) return false;
    if (status == SYSEX_ESCAPE) return reader.Skip(length);
    size_t offset = song.sysexBytes.size();
    song.sysexBytes.resize(offset + length);
    reader.ReadBytes(song.sysexBytes.data() + offset, length);
    if (length > 0 && song.sysexBytes.back() == SYSEX_ESCAPE) {
      song.sysexBytes.pop_back();
      --length;
    }
    MidiEvent event;
    event.tick = tick;
    event.status = MIDI_SYSEX;
    event.sysexOffset = static_cast<uint32_t>(offset);
    event.sysexLength = length;
    return AddEvent(event);
  }

  // Reads one track's events; `endTick` receives the tick where the track ends: its end-of-track
  // event, or its last event when it has none. Bytes after the end-of-track event are ignored.
  bool Read(std::span<const uint8_t> data, uint64_t& endTick) {
    BinaryReader reader(data);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (reader.Remaining() > 0) {
      uint32_t delta = 0;
      uint8_t status = 0;
      if (!ReadVariableLength(reader, delta) || !reader.ReadU8(status)) return false;
      tick += delta;
      bool ok = false;
      bool ended = false;
      if (status < 0x80) {
        // Running status: the byte is the first data byte of a message like the last one. Meta and
        // sysex events in between keep it, as many writers expect.
        ok = running != 0 && ReadChannelMessage(reader, tick, running, status);
      } else if (status < 0xF0) {
        running = status;
        ok = ReadChannelMessage(reader, tick, status, -1);
      } else if (status == META_EVENT) {
        ok = ReadMeta(reader, tick, ended);
      } else if (status == MIDI_SYSEX || status == SYSEX_ESCAPE) {
        ok = ReadSysex(reader, tick, status);
      }
      // Any other system message has no place in a file.
      if (!ok) return false;
      if (ended) break;
    }
    endTick = tick;
    return true;
  }
};

}  // namespace

bool LooksLikeMidi(std::span<const uint8_t> head) {
  if (head.size() >= 4 && std::memcmp(head.data(), "MThd", 4) == 0) return true;
  return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
         std::memcmp(head.data() + 8, "RMID", 4) == 0;
}

double MidiTickTime(const MidiSong& song, double tick) {
  if (song.ticksPerQuarter == 0) {
    return song.smpteTicksPerSecond > 0.0 ? tick * 1e6 / song.smpteTicksPerSecond : 0.0;
  }
  auto after =
      std::upper_bound(song.tempos.begin(), song.tempos.end(), tick,
                       [](double t, const MidiTempo& tempo) { return t < static_cast<double>(tempo.tick); });
  if (after == song.tempos.begin()) return tick * MIDI_DEFAULT_TEMPO / song.ticksPerQuarter;
  const MidiTempo& tempo = *(after - 1);
  return tempo.microseconds +
         (tick - static_cast<double>(tempo.tick)) * tempo.microsecondsPerQuarter / song.ticksPerQuarter;
}

double MidiTimeTick(const MidiSong& song, double microseconds) {
  if (song.ticksPerQuarter == 0) return microseconds * song.smpteTicksPerSecond / 1e6;
  auto after = std::upper_bound(song.tempos.begin(), song.tempos.end(), microseconds,
                                [](double t, const MidiTempo& tempo) { return t < tempo.microseconds; });
  if (after == song.tempos.begin()) return microseconds * song.ticksPerQuarter / MIDI_DEFAULT_TEMPO;
  const MidiTempo& tempo = *(after - 1);
  return static_cast<double>(tempo.tick) +
         (microseconds - tempo.microseconds) * song.ticksPerQuarter / tempo.microsecondsPerQuarter;
}

double MidiNextBeatTime(const MidiSong& song, double microseconds) {
  // A position a hair past a beat (from rounding) still counts as on it.
  constexpr double SLACK = 1e-6;
  if (song.ticksPerQuarter == 0) {
    return std::ceil(microseconds / MIDI_DEFAULT_TEMPO - SLACK) * MIDI_DEFAULT_TEMPO;
  }
  double tick = MidiTimeTick(song, microseconds);
  double beat = std::ceil(tick / song.ticksPerQuarter - SLACK) * song.ticksPerQuarter;
  return std::max(microseconds, MidiTickTime(song, beat));
}

bool ReadMidiFile(std::span<const uint8_t> bytes, MidiSong& song) {
  song = MidiSong{};
  std::span<const uint8_t> smf;
  if (!UnwrapRiff(bytes, smf) || smf.size() < 14 || std::memcmp(smf.data(), "MThd", 4) != 0) return false;
  BinaryReader reader(smf);
  reader.Skip(4);
  uint32_t headerLength = 0;
  uint32_t format = 0;
  uint32_t tracks = 0;
  uint32_t division = 0;
  if (!ReadBigEndian(reader, 4, headerLength) || headerLength < 6 || headerLength > reader.Remaining())
    return false;
  ReadBigEndian(reader, 2, format);
  ReadBigEndian(reader, 2, tracks);
  ReadBigEndian(reader, 2, division);
  reader.Skip(headerLength - 6);
  if (format > 2 || tracks == 0 || division == 0) return false;
  song.format = static_cast<uint16_t>(format);
  song.trackCount = static_cast<uint16_t>(tracks);
  if (division & 0x8000u) {
    // SMPTE time: frames per second (negative, 29 meaning 29.97) and ticks per frame.
    int framesPerSecond = -static_cast<int8_t>(division >> 8);
    uint32_t ticksPerFrame = division & 0xFFu;
    if (framesPerSecond <= 0 || ticksPerFrame == 0) return false;
    double fps = framesPerSecond == 29 ? 29.97 : framesPerSecond;
    song.smpteTicksPerSecond = fps * ticksPerFrame;
  } else {
    song.ticksPerQuarter = division;
  }

  std::vector<MidiTempo> tempoEvents;
  TrackReader trackReader{song, tempoEvents};
  uint32_t found = 0;
  while (found < tracks) {
    char id[4] = {};
    uint32_t length = 0;
    if (!reader.ReadBytes(id, 4) || !ReadBigEndian(reader, 4, length) || length > reader.Remaining()) {
      song = MidiSong{};
      return false;
    }
    std::span<const uint8_t> chunk = smf.subspan(reader.Position(), length);
    reader.Skip(length);
    if (std::memcmp(id, "MTrk", 4) != 0) continue;  // chunks of other kinds are skipped
    uint64_t endTick = 0;
    if (!trackReader.Read(chunk, endTick)) {
      song = MidiSong{};
      return false;
    }
    song.endTick = std::max(song.endTick, endTick);
    ++found;
  }

  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  std::stable_sort(tempoEvents.begin(), tempoEvents.end(),
                   [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
  song.tempos.push_back({0, 0.0, MIDI_DEFAULT_TEMPO});
  for (const MidiTempo& change : tempoEvents) {
    MidiTempo& last = song.tempos.back();
    if (change.tick == last.tick) {
      last.microsecondsPerQuarter = change.microsecondsPerQuarter;  // the last one at a tick holds
      continue;
    }
    double at = MidiTickTime(song, static_cast<double>(change.tick));
    song.tempos.push_back({change.tick, at, change.microsecondsPerQuarter});
  }
  for (MidiEvent& event : song.events)
    event.microseconds = MidiTickTime(song, static_cast<double>(event.tick));
  song.endMicroseconds = MidiTickTime(song, static_cast<double>(song.endTick));
  return true;
}

}  // namespace kq
