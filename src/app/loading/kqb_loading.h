// Loading KQB files and their textures into the 32 KQB slots, and freeing the slots.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads the KQB file (cp932, through the file system) into slot 0..31; false, with the matching
// message, when the name is empty, the file cannot be opened, is no KQB file or has a version that
// cannot be read. A version in range without a layout of its own reads nothing: the slot's model,
// if it has one, is taken up again (activated, its textures reloaded).
bool LoadKqb(AppState& app, int slot, std::string_view fileName);

// Frees every KQB model with its textures and clears every active flag.
void FreeAllKqbSlots(AppState& app);

}  // namespace kq
