// X loading: the reader's full-capacity record into the slot and its first texture loaded.
#include "app/loading/x_loading.h"

#include <utility>

#include "app/app_state.h"
#include "app/loading/model_texture_loading.h"
#include "app/show_message.h"
#include "base/fixed_text.h"
#include "formats/x_loader.h"
#include "scene/model_slots.h"

namespace kq {

int LoadXModel(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes) {
  // The record is made with full capacity whatever the flag says; the flag is spent all the same.
  TakeRecordMode(*app.models);
  XModelReadResult read = ReadXModel(bytes, fileName);
  for (const Message& message : InstallModelRecord(*app.models, slot, std::move(read.record))) {
    ShowMessage(app, message.text);
  }
  ModelRecord* record = SlotRecord(*app.models, slot);
  if (record == nullptr || read.refused) return X_LOAD_REFUSED;
  if (record->textureCount > 1) LoadModelTexture(app, slot, 1, FieldText(record->textures[1].name));
  return X_LOAD_OK;
}

}  // namespace kq
