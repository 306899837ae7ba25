// The image slots scripts, movies and the MX importer load pictures into: load, size, the texture a
// slot shows and binding it for 2D drawing.
#pragma once

#include <string_view>

#include "display/device_types.h"
#include "formats/image_table.h"

namespace kq {

struct AppState;

// Loads `fileName` into image slot `slot` (0..1023; other numbers are ignored) and returns the
// image-table entry it took, or -1. Every load takes the next free entry, also for a slot or name
// loaded before; the entry belongs to the table's `loadsFor`. A failed load keeps its entry (in use,
// 32 x 32, no texture) and leaves the slot showing nothing. With all 1024 entries taken the load
// fails in the same way without an entry.
int LoadImageSlot(AppState& app, int slot, std::string_view fileName);

// Gives back every entry loaded for the movie, releasing its texture; a slot showing one of them
// is emptied (as at start-up). Called when the next movie replaces the current one.
void ReleaseMovieImages(AppState& app);

// The size of the image a slot shows: true with the image's own size when the slot's load
// succeeded; false with (0, 0) otherwise.
bool ImageSlotSize(const AppState& app, int slot, float& width, float& height);

// The texture a slot shows; 0 when it shows none (or the player has no device).
DeviceHandle ImageSlotTexture(const AppState& app, int slot);

// Sets texture stage 0 to the texture of image slot `image`; -1 (or a slot that shows nothing)
// leaves the stage without a texture. Nothing without a device.
void BindImageTexture(AppState& app, int image);

// The table entry a slot shows, null when none.
const ImageEntry* ImageSlotEntry(const AppState& app, int slot);

// The same on the image table itself.
const ImageEntry* ImageSlotEntry(const ImageTable& table, int slot);
bool ImageSlotSize(const ImageTable& table, int slot, float& width, float& height);
DeviceHandle ImageSlotTexture(const ImageTable& table, int slot);

}  // namespace kq
