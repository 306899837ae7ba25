// Model textures. Not loaded yet: the handles stay empty and the sizes 0.
#include "formats/model_textures.h"

#include "app/app_state.h"

namespace kq {

void LoadModelTexture(AppState&, int, int, std::string_view) {}

}  // namespace kq
