// Loads pictures into the image slots scripts, movies and the MX importer address, and gives back
// a movie's images when the next movie replaces it.
#pragma once

#include <string_view>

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

}  // namespace kq
