// Message boxes.
#include "app/show_message.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_state.h"
#include "app/shell.h"

namespace kq {

void ShowMessage(AppState& app, const std::string& utf8Text) {
  if (app.shell != nullptr) app.shell->ShowMessage(utf8Text, DEFAULT_TITLE, MessageIcon::None);
  RestartFrameClock(app.frame, *app.clock);
}

std::string FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
  if (length > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
  va_end(args);
  return result;
}

}  // namespace kq
