// What every importer shares: its result (a fresh full-capacity record and what the file gave), the
// file name kept in the record, and the path separators of cp932 names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/model_record.h"

namespace kq {

// A texture an imported record names: entry `index` of the record is loaded from `fileName` (cp932).
struct ImportTexture {
  int32_t index = 0;
  std::string fileName;
};

// A full-capacity record and whether the file was read into it. A refused file leaves the record
// as far as the importer had got (at most the file name set); importers say nothing.
struct ImportResult {
  std::unique_ptr<ModelRecord> record;  // null only when memory ran out
  bool read = false;
  std::vector<ImportTexture> textures;  // to load, in order, once the record is in its slot
};

// The record an import starts from: the fresh full-capacity one, or null when memory runs out.
std::unique_ptr<ModelRecord> CreateImportRecord();

// Stores the file name in the record, cut to its field.
void SetImportFileName(ModelRecord& record, std::string_view fileName);

// Index of the last backslash in a cp932 path that is a separator and not the second byte of a
// two-byte character; npos when there is none.
size_t LastPathSeparator(std::string_view cp932Path);

}  // namespace kq
