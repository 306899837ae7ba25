// Image-slot loads: the table's entry bookkeeping around the load-texture operation.
#include "app/loading/image_loading.h"

#include "app/app_state.h"
#include "app/loading/texture_loading.h"
#include "formats/image_slots.h"
#include "render/image_textures.h"

namespace kq {

int LoadImageSlot(AppState& app, int slot, std::string_view fileName) {
  ImageTable& table = *app.images;
  int index = BeginImageLoad(table, slot, fileName);
  if (index < 0) return -1;
  // The entry and its device texture share one index, so both tables must be addressed with the
  // same number.
  ImageEntry& entry = table.entries[index];
  entry.loaded = LoadTexture(app, app.imageTextures->textures[index], fileName, entry.width, entry.height);
  return FinishImageLoad(table, slot, index);
}

void ReleaseMovieImages(AppState& app) {
  bool released[MAX_IMAGE_ENTRIES] = {};
  // Marks the index of each entry given back; the texture release then uses these marks, so it has
  // to come second.
  ReleaseMovieEntries(*app.images, released);
  ReleaseImageTextures(app.device, *app.imageTextures, released);
}

}  // namespace kq
