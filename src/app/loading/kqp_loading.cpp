// KQP loading: the reader's record into the slot, its messages shown, then normals, textures and
// sounds, in the order a KQP load always had them.
#include "app/loading/kqp_loading.h"

#include <utility>

#include "app/app_state.h"
#include "app/loading/model_texture_loading.h"
#include "app/show_message.h"
#include "base/fixed_text.h"
#include "formats/kqp_reader.h"
#include "media/model_sounds.h"
#include "scene/model_normals.h"
#include "scene/model_slots.h"

namespace kq {

bool LoadKqpModel(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  KqpReadResult read = ReadKqp(bytes, fileName, TakeRecordMode(*app.models));
  for (const Message& message : InstallModelRecord(*app.models, slot, std::move(read.record))) {
    ShowMessage(app, message.text);
  }
  for (const Message& message : read.messages) ShowMessage(app, message.text);
  if (read.refused) return false;
  ModelRecord* record = SlotRecord(*app.models, slot);
  if (record == nullptr) return true;
  ComputeNormals(*record);
  for (int32_t i = 0; i < record->textureCount; ++i) {
    if (record->textures[i].used == 1) LoadModelTexture(app, slot, i, FieldText(record->textures[i].name));
  }
  for (int32_t i = 1; i < record->soundCount; ++i)
    LoadModelSound(*app.modelSounds, *app.files, slot, i, FieldText(record->soundNames[i]));
  return true;
}

}  // namespace kq
