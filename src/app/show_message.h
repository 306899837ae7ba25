// The message box every user-facing error and notice goes through.
#pragma once

#include <string>

#include "base/message.h"

namespace kq {

struct AppState;

// Shows `utf8Text` in a modal OK box captioned " KQ Player 2005" without an icon, then restarts the frame
// clock so the time the box stood open makes no catch-up steps.
void ShowMessage(AppState& app, const std::string& utf8Text);

}  // namespace kq
