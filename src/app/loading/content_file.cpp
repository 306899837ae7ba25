// Reading a file a content name stands for, with the loaders' two messages.
#include "app/loading/content_file.h"

#include <string>

#include "app/app_state.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"

namespace kq {

bool ReadContentFile(AppState& app, std::string_view fileName, std::vector<uint8_t>& bytes) {
  if (fileName.empty()) {
    ShowMessage(app, "ファイル名が指定されていません。");
    return false;
  }
  if (app.files == nullptr || !app.files->ReadFile(fileName, bytes)) {
    ShowMessage(app, FormatMessage("%s を開くことができませんでした。", Cp932ToUtf8(fileName).c_str()));
    return false;
  }
  return true;
}

}  // namespace kq
