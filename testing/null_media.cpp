// The silent synthesiser and decoder.
#include "testing/null_media.h"

#include "base/file_system.h"

namespace kq {

// Stands in for a synthesiser and a video decoder by counting calls and keeping their arguments,
// while producing no sound and only a fixed picture. Rendered frames act as the clock that stamps
// each kept message.
bool NullMidiSynth::Open(int rate) {
  ++openCount;
  outputRate = rate;
  return true;
}

void NullMidiSynth::ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) {
  ++messageCount;
  if (messages.size() < NULL_SYNTH_MAX_MESSAGES)
    messages.push_back({renderedFrames, channel, command, data1, data2});
}

void NullMidiSynth::SystemExclusive(std::span<const uint8_t>) { ++sysexCount; }

void NullMidiSynth::Render(float*, int frames) { renderedFrames += static_cast<uint64_t>(frames); }

std::vector<SynthMessage> NullMidiSynth::NoteOns() const {
  std::vector<SynthMessage> notes;
  for (const SynthMessage& message : messages) {
    // Note-on with velocity 0 is MIDI's other way to write a note-off, so it is left out.
    if (message.command == 0x90 && message.data2 > 0) notes.push_back(message);
  }
  return notes;
}

bool NullVideoDecoder::Open(std::unique_ptr<FileStream> file, const std::string& name, int) {
  ++openCount;
  lastPath = name;
  open = file && file->Size() > 0;
  return open;
}

bool NullVideoDecoder::Advance(int64_t time, VideoFrame& frame) {
  if (!open) return false;
  // Fills the picture only when the size differs, so the serial rises once per new frame object.
  if (frame.width != 2 || frame.height != 2) {
    frame.width = 2;
    frame.height = 2;
    frame.rgba.assign(16, 0);
    for (int i = 3; i < 16; i += 4) frame.rgba[i] = 255;
    frame.serial++;
  }
  return time < clipMicroseconds;
}

}  // namespace kq
