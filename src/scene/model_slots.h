// The 64 model slots and their operations, addressed by slot number.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

constexpr int MAX_MODEL_SLOTS = 64;

void Model3_Init(AppState& app, int slot);
void FreeModelSlot(AppState& app, int slot);
void FreeAllModelSlots(AppState& app);
bool LoadModelFile(AppState& app, int slot, std::string_view fileName);
bool SetModelPosition(AppState& app, int slot, float x, float y, float z);
bool SetModelRotation(AppState& app, int slot, float a, float b, float c);
bool SetModelScale(AppState& app, int slot, float x, float y, float z);
bool SetModelLighting(AppState& app, int slot, int on);
bool SetModelDrawMode(AppState& app, int slot, int mode);
bool SelectModelMotion(AppState& app, int slot, int motion);

}  // namespace kq
