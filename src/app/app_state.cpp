// Application state construction.
#include "app/app_state.h"

#include "script/script_program.h"

namespace kq {

AppState::AppState(const Platform& platform)
    : clock(platform.clock),
      shell(platform.shell),
      files(platform.files),
      device(platform.device),
      executablePath(platform.executablePath) {}

AppState::~AppState() = default;

}  // namespace kq
