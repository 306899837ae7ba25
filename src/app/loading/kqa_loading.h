// Loading KQA files and their images into the eight 2D-animation slots.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads the KQA file (cp932, through the file system) into the slot (0..7); false, with the
// matching message, when the name is empty, the file cannot be opened, is no KQA file or has a
// version that cannot be read. A refused version still leaves a new, empty animation in the slot.
bool LoadKqa(AppState& app, int slot, std::string_view fileName);

// Loads image `index` of the slot's animation; a file that cannot be loaded leaves the image
// without a texture and 32 x 32 in size.
void LoadKqaImage(AppState& app, int slot, int index, std::string_view fileName);

}  // namespace kq
