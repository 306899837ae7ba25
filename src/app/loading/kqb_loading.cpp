// Loading a KQB file: the file read once, the reader's messages, the model into the slot, its
// textures through the library loader, and the clock restart.
#include "app/loading/kqb_loading.h"

#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/loading/content_file.h"
#include "app/loading/texture_loading.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/kqb_model.h"
#include "formats/kqb_reader.h"
#include "render/kqb_textures.h"

namespace kq {

// Fills one KQB slot from a file and empties all slots again. A load passes from the file's bytes
// through the reader's result to the slot's model and then its textures; up to the status check
// the slot is untouched, so those failures leave its old model in place. Model and texture handles
// are kept in separate tables under the same slot number, and both functions change them together.
bool LoadKqb(AppState& app, int slot, std::string_view fileName) {
  if (slot < 0 || slot >= MAX_KQB_SLOTS) return false;
  std::vector<uint8_t> bytes;
  if (!ReadContentFile(app, fileName, bytes)) return false;
  const std::string name = Cp932ToUtf8(fileName);
  KqbReadResult read = ReadKqb(bytes, name);
  for (const Message& message : read.messages) ShowMessage(app, message.text);
  if (read.status != KqbReadStatus::Read && read.status != KqbReadStatus::NoLayout) return false;

  KqbSlot& s = app.kqb->slots[slot];
  if (read.model) {
    s.model = std::move(read.model);
    // The loop below loads only entries marked used, so handles of the replaced model would
    // otherwise stay behind in the others.
    ReleaseKqbTextures(app.device, *app.kqbTextures, slot);
  }
  if (!s.model) return false;

  KqbModel& m = *s.model;
  s.active = 1;
  CopyToField(m.fileName, fileName);
  m.fillMode = 2;
  DeviceHandle(&textures)[MAX_KQB_TEXTURES] = app.kqbTextures->textures[slot];
  // The second bound keeps i inside the handle array if textureCount exceeds it. A texture that
  // fails to load does not fail the model.
  for (int i = 0; i < m.textureCount && i < MAX_KQB_TEXTURES; ++i) {
    KqbTextureEntry& entry = m.textures[i];
    if (entry.used != 1) continue;
    LoadLibraryTexture(app, textures[i], FieldText(entry.name), entry.width, entry.height);
  }
  if (app.clock != nullptr) RestartFrameClock(app.frame, *app.clock);
  return true;
}

void FreeAllKqbSlots(AppState& app) {
  for (int slot = 0; slot < MAX_KQB_SLOTS; ++slot) {
    ReleaseKqbTextures(app.device, *app.kqbTextures, slot);
    KqbSlot& s = app.kqb->slots[slot];
    s.model.reset();
    s.active = 0;
  }
}

}  // namespace kq
