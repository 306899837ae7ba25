// Fuzz target: the MIDI file reader, then the tempo-map queries on what it read.
#include "formats/midi_file.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = kq::fuzz::InputBytes(data, size);
  kq::LooksLikeMidi(bytes);
  kq::MidiSong song;
  if (!kq::ReadMidiFile(bytes, song)) return 0;
  const double end = song.endMicroseconds;
  for (double t : {0.0, end * 0.5, end, end + 1.0e6}) {
    kq::MidiTimeTick(song, t);
    kq::MidiNextBeatTime(song, t);
  }
  kq::MidiTickTime(song, static_cast<double>(song.endTick));
  return 0;
}
