// Message boxes.
#include "app/show_message.h"

#include "app/app_state.h"
#include "app/shell.h"

namespace kq {

// Without a shell no box appears, but the frame clock is restarted all the same.
void ShowMessage(AppState& app, const std::string& utf8Text) {
  if (app.shell != nullptr) app.shell->ShowMessage(utf8Text, DEFAULT_TITLE, MessageKind::Plain);
  RestartFrameClock(app.frame, *app.clock);
}

}  // namespace kq
