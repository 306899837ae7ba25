// Movie sound slots.
#include "media/sound_slots.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "formats/wav_reader.h"
#include "media/mixer.h"

namespace kq {

// Loads clips into numbered slots and plays them through the mixer, logging plays with the channel
// PlayOnce returned. Loading replaces the clip object instead of refilling it, since a channel may
// still be reading the old samples.
bool LoadSound(SoundSlotTable& table, const FileSystem& files, int slot, std::string_view fileName) {
  if (slot < 0 || slot >= MAX_SOUND_SLOTS) return false;
  table.clips[slot].reset();  // a channel still playing the old clip keeps it
  auto clip = std::make_shared<SoundClip>();
  std::vector<uint8_t> bytes;
  if (files.ReadFile(fileName, bytes)) ReadWav(bytes, *clip);
  table.clips[slot] = std::move(clip);
  table.loaded[slot] = true;
  return true;
}

void PlaySound(SoundSlotTable& sounds, Mixer& mixer, uint64_t step, int slot) {
  if (slot < 0 || slot >= MAX_SOUND_SLOTS) return;
  if (!sounds.loaded[slot]) return;
  int channel = mixer.PlayOnce(sounds.clips[slot]);
  sounds.playCount++;
  // After 10001 plays `playCount` is 10001 while the list stays at 10000.
  if (sounds.plays.size() < MAX_RECORDED_SOUND_PLAYS) sounds.plays.push_back({step, slot, channel});
}

}  // namespace kq
