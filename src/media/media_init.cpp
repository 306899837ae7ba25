// Sound and music services. There is no sound output yet: start-up has nothing to prepare.
#include "media/media_init.h"

namespace kq {

void InitialiseMedia(AppState&) {}

}  // namespace kq
