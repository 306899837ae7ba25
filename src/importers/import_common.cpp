// The record an import starts from, its file name, and path separators in cp932 names.
#include "importers/import_common.h"

#include "base/cp932.h"
#include "base/fixed_text.h"

namespace kq {

std::unique_ptr<ModelRecord> CreateImportRecord() { return CreateModelRecord(RecordMode::FullCapacity); }

void SetImportFileName(ModelRecord& record, std::string_view fileName) {
  CopyToField(record.fileName, fileName);
}

size_t LastPathSeparator(std::string_view cp932Path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < cp932Path.size(); ++i) {
    auto byte = static_cast<uint8_t>(cp932Path[i]);
    // A lead byte takes the next byte with it, whatever that byte is.
    if (IsCp932Lead(byte)) {
      ++i;
    } else if (byte == '\\') {
      last = i;
    }
  }
  return last;
}

}  // namespace kq
