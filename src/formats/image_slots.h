// The bookkeeping of the image slots scripts, movies and the MX importer load pictures into: the
// entry a load takes, its outcome, the movie's entries given back, and the size a slot shows.
#pragma once

#include <string_view>

#include "formats/image_table.h"

namespace kq {

// The start of a load of `fileName` into image slot `slot` (0..1023; other numbers are ignored,
// -1): the slot is marked as loaded through and the next free entry is taken, also for a slot or
// name loaded before; the entry belongs to the table's `loadsFor` and keeps the name. Returns the
// entry, or -1 with the slot showing nothing when all 1024 entries are taken.
int BeginImageLoad(ImageTable& table, int slot, std::string_view fileName);

// The end of the load into entry `index` that BeginImageLoad gave: with `entry.loaded` set the slot
// shows the entry and the entry is returned; otherwise the entry stays in use with the 32 x 32
// fallback size, the slot shows nothing and the result is -1.
int FinishImageLoad(ImageTable& table, int slot, int index);

// Gives back every entry loaded for the movie and marks them in `released`; a slot showing one of
// them is emptied (as at start-up). The entries' textures are the caller's to release.
void ReleaseMovieEntries(ImageTable& table, bool (&released)[MAX_IMAGE_ENTRIES]);

// The table entry a slot shows, null when none; `index` (when given) receives its number.
const ImageEntry* ImageSlotEntry(const ImageTable& table, int slot, int* index = nullptr);

// The size of the image a slot shows: true with the image's own size when the slot's load
// succeeded; false with (0, 0) otherwise.
bool ImageSlotSize(const ImageTable& table, int slot, float& width, float& height);

}  // namespace kq
