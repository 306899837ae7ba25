// The start every importer shares: a fresh full-capacity record in the target slot, and the model
// file's bytes read whole through the content file system.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kq {

struct AppState;
struct ModelRecord;

// Sets the full-capacity flag and initialises the slot; the new record, or null when none was made.
ModelRecord* BeginImport(AppState& app, int slot);

// The whole file (`fileName` in cp932); false when it cannot be read.
bool ReadImportFile(AppState& app, std::string_view fileName, std::vector<uint8_t>& bytes);

// Stores the file name in the record, cut to its field.
void SetImportFileName(ModelRecord& record, std::string_view fileName);

// Index of the last backslash in a cp932 path that is a separator and not the second byte of a
// two-byte character; npos when there is none.
size_t LastPathSeparator(std::string_view cp932Path);

}  // namespace kq
