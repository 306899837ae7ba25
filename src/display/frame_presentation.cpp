// Frame presentation.
#include "display/frame_presentation.h"

#include "app/app_state.h"

namespace kq {

void PresentFrame(AppState& app) {
  app.lastFrameText.assign(app.text.entries, app.text.entries + app.text.count);
  app.text.count = 0;
  app.frameCount++;
}

}  // namespace kq
