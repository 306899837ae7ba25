// The 100 movie sound slots: loading a WAV file into a slot and playing a slot once on the next of
// the mixer's seven rotating channels. Every play is recorded for the headless report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/sound_clip.h"

namespace kq {

class FileSystem;
class Mixer;

constexpr int MAX_SOUND_SLOTS = 100;
// Plays recorded for the report; later ones are counted only.
constexpr size_t MAX_RECORDED_SOUND_PLAYS = 10000;

struct SoundPlay {
  uint64_t step = 0;  // the step the play came in
  int slot = 0;
  int channel = 0;
};

struct SoundSlotTable {
  SharedSoundClip clips[MAX_SOUND_SLOTS];  // a loaded slot always holds a clip (empty for a bad file)
  bool loaded[MAX_SOUND_SLOTS] = {};
  std::vector<SoundPlay> plays;
  uint64_t playCount = 0;
};

// Reads the WAV file `fileName` (cp932, through the file system) into `slot` and marks it loaded,
// even when the file is missing or not a sound: such a slot then plays nothing, but its plays still
// take their channel. False only for a slot outside 0..99. Nothing is reported.
bool LoadSound(SoundSlotTable& table, const FileSystem& files, int slot, std::string_view fileName);

// Plays a loaded slot once on the next channel (2, 3, ..., 7, 1, ...), cutting what played there;
// a slot outside 0..99 or not loaded does nothing. The channel shares the slot's clip, and keeps it
// when the slot is loaded again while the play goes on. `step` is the step recorded with the play.
void PlaySound(SoundSlotTable& sounds, Mixer& mixer, uint64_t step, int slot);

}  // namespace kq
