// Movie sound slots.
#include "media/sound_slots.h"

#include "app/app_state.h"
#include "base/file_system.h"
#include "media/mixer.h"
#include "media/wav_reader.h"

namespace kq {

bool LoadSound(AppState& app, int slot, std::string_view fileName) {
  if (slot < 0 || slot >= MAX_SOUND_SLOTS) return false;
  SoundSlotTable& table = *app.sounds;
  std::vector<uint8_t> bytes;
  table.clips[slot] = SoundClip{};
  if (app.files->ReadFile(fileName, bytes)) ReadWav(bytes, table.clips[slot]);
  table.loaded[slot] = true;
  return true;
}

void PlaySound(AppState& app, int slot) {
  if (slot < 0 || slot >= MAX_SOUND_SLOTS) return;
  SoundSlotTable& table = *app.sounds;
  if (!table.loaded[slot]) return;
  int channel = app.mixer->PlayOnce(table.clips[slot]);
  table.playCount++;
  if (table.plays.size() < MAX_RECORDED_SOUND_PLAYS) table.plays.push_back({app.stepCount, slot, channel});
}

}  // namespace kq
