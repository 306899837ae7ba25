// The sound effects a model names: a table of 64 model slots x 100 sounds, filled from the sound
// names of a loaded model (entry 0, "なし", is never loaded).
#pragma once

#include <string_view>

#include "formats/sound_clip.h"

namespace kq {

class FileSystem;

constexpr int MODEL_SOUND_SLOTS = 64;
constexpr int MODEL_SOUNDS_PER_SLOT = 100;

struct ModelSoundTable {
  SharedSoundClip clips[MODEL_SOUND_SLOTS][MODEL_SOUNDS_PER_SLOT];  // a loaded entry always holds a clip
  bool loaded[MODEL_SOUND_SLOTS][MODEL_SOUNDS_PER_SLOT] = {};
};

// Loads the WAV file `fileName` as sound `soundIndex` (1..99) of model slot `slot`, as the movie
// sound slots do: the entry is marked loaded even when the file is missing or not a sound.
// Anything outside the table is ignored.
void LoadModelSound(ModelSoundTable& table, const FileSystem& files, int slot, int soundIndex,
                    std::string_view fileName);

// Empties every sound of a model slot.
void ClearModelSounds(ModelSoundTable& table, int slot);

}  // namespace kq
