// Model slot operations. The model record and its loaders are not part of the player yet: every
// operation accepts its call and changes nothing.
#include "scene/model_slots.h"

#include "app/app_state.h"

namespace kq {

void Model3_Init(AppState&, int) {}
void FreeModelSlot(AppState&, int) {}
void FreeAllModelSlots(AppState&) {}
bool LoadModelFile(AppState&, int, std::string_view) { return true; }
bool SetModelPosition(AppState&, int, float, float, float) { return false; }
bool SetModelRotation(AppState&, int, float, float, float) { return false; }
bool SetModelScale(AppState&, int, float, float, float) { return false; }
bool SetModelLighting(AppState&, int, int) { return false; }
bool SetModelDrawMode(AppState&, int, int) { return false; }
bool SelectModelMotion(AppState&, int, int) { return false; }

}  // namespace kq
