// Reads KQB (flat bone model) files into the KQB slots, and frees the slots.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kq {

struct AppState;
struct KqbModel;

// Fills `out` (a new record) from the whole file `bytes`, header included. Counts beyond the
// capacities are read past and dropped (bones after the 128th, groups after the 128th, motions
// after the 100th, face corners after the third); names are cut to 255 bytes. A file that ends
// early leaves the rest at the defaults. False when the file ended early (the part read is kept).
bool ReadKqbModel(std::span<const uint8_t> bytes, KqbModel& out);

// Loads the KQB file into slot 0..31; false, with the matching message, when the name is empty,
// the file cannot be opened, is no KQB file or has a version that cannot be read.
bool LoadKqb(AppState& app, int slot, std::string_view fileName);
// Frees every KQB model with its textures and clears every active flag.
void FreeAllKqbSlots(AppState& app);

}  // namespace kq
