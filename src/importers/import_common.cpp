// Shared importer start-up.
#include "importers/import_common.h"

#include "app/app_state.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/model_record.h"
#include "scene/model_slots.h"

namespace kq {

ModelRecord* BeginImport(AppState& app, int slot) {
  SetFullCapacityFlag(app);
  Model3_Init(app, slot);
  return SlotRecord(app, slot);
}

bool ReadImportFile(AppState& app, std::string_view fileName, std::vector<uint8_t>& bytes) {
  return app.files != nullptr && app.files->ReadFile(fileName, bytes);
}

void SetImportFileName(ModelRecord& record, std::string_view fileName) {
  CopyToField(record.fileName, fileName);
}

size_t LastPathSeparator(std::string_view cp932Path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < cp932Path.size(); ++i) {
    auto byte = static_cast<uint8_t>(cp932Path[i]);
    // A lead byte takes the next byte with it, whatever that byte is.
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      ++i;
    } else if (byte == '\\') {
      last = i;
    }
  }
  return last;
}

}  // namespace kq
