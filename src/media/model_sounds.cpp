// Model sounds.
#include "media/model_sounds.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "formats/wav_reader.h"

namespace kq {

// Fills and empties entries of a table indexed by model slot and sound number. An in-range load
// leaves a fresh clip object behind, whatever came of the file, so a set `loaded` flag never goes
// with a null pointer.
void LoadModelSound(ModelSoundTable& table, const FileSystem& files, int slot, int soundIndex,
                    std::string_view fileName) {
  if (slot < 0 || slot >= MODEL_SOUND_SLOTS || soundIndex < 1 || soundIndex >= MODEL_SOUNDS_PER_SLOT) return;
  table.clips[slot][soundIndex].reset();
  auto clip = std::make_shared<SoundClip>();
  std::vector<uint8_t> bytes;
  if (files.ReadFile(fileName, bytes)) ReadWav(bytes, *clip);
  table.clips[slot][soundIndex] = std::move(clip);
  table.loaded[slot][soundIndex] = true;
}

void ClearModelSounds(ModelSoundTable& table, int slot) {
  if (slot < 0 || slot >= MODEL_SOUND_SLOTS) return;
  // Covers index 0 too, which loading refuses.
  for (int i = 0; i < MODEL_SOUNDS_PER_SLOT; ++i) {
    table.clips[slot][i].reset();
    table.loaded[slot][i] = false;
  }
}

}  // namespace kq
