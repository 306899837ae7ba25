// Image slots over the image table: every load takes a new entry, kept until the program ends or,
// for a movie's, until the next movie.
#include "formats/image_slots.h"

#include <string>

#include "app/app_state.h"
#include "display/graphics_device.h"
#include "formats/device_texture.h"

namespace kq {
namespace {

bool IsImageSlot(int slot) { return slot >= 0 && slot < MAX_IMAGE_SLOTS; }

int FirstFreeEntry(const ImageTable& table) {
  for (int i = 0; i < MAX_IMAGE_ENTRIES; ++i) {
    if (table.entries[i].inUse == 0) return i;
  }
  return -1;
}

}  // namespace

int LoadImageSlot(AppState& app, int slot, std::string_view fileName) {
  if (!IsImageSlot(slot)) return -1;
  ImageTable& table = *app.images;
  ImageSlot& target = table.slots[slot];
  target.requested = true;
  int index = FirstFreeEntry(table);
  if (index < 0) {
    // A full table refuses every further load. The slot then shows nothing rather than the
    // picture an earlier load left in it.
    target.index = -1;
    return -1;
  }
  ImageEntry& entry = table.entries[index];
  entry.inUse = 1;
  entry.owner = table.loadsFor;
  target.index = index;
  entry.fileName.assign(fileName);
  entry.loaded = LoadTexture(app, entry.texture, fileName, entry.width, entry.height);
  if (entry.loaded) {
    target.loaded = 1;
    return index;
  }
  entry.width = FALLBACK_IMAGE_SIDE;
  entry.height = FALLBACK_IMAGE_SIDE;
  target.index = -1;
  return -1;
}

void ReleaseMovieImages(AppState& app) {
  ImageTable& table = *app.images;
  bool released[MAX_IMAGE_ENTRIES] = {};
  bool any = false;
  for (int i = 0; i < MAX_IMAGE_ENTRIES; ++i) {
    ImageEntry& entry = table.entries[i];
    if (entry.inUse == 0 || entry.owner != ImageOwner::Movie) continue;
    if (entry.texture != 0 && app.device != nullptr) app.device->ReleaseTexture(entry.texture);
    entry = ImageEntry{};
    released[i] = true;
    any = true;
  }
  if (!any) return;
  for (ImageSlot& slot : table.slots) {
    if (slot.index >= 0 && slot.index < MAX_IMAGE_ENTRIES && released[slot.index]) slot = ImageSlot{};
  }
}

const ImageEntry* ImageSlotEntry(const ImageTable& table, int slot) {
  if (!IsImageSlot(slot)) return nullptr;
  const ImageSlot& source = table.slots[slot];
  // `loaded` stays 1 after a later failed load; the index tells whether the slot shows anything.
  if (source.loaded != 1 || source.index < 0 || source.index >= MAX_IMAGE_ENTRIES) return nullptr;
  return &table.entries[source.index];
}

bool ImageSlotSize(const ImageTable& table, int slot, float& width, float& height) {
  const ImageEntry* entry = ImageSlotEntry(table, slot);
  width = entry != nullptr ? entry->width : 0.0f;
  height = entry != nullptr ? entry->height : 0.0f;
  return entry != nullptr;
}

DeviceHandle ImageSlotTexture(const ImageTable& table, int slot) {
  const ImageEntry* entry = ImageSlotEntry(table, slot);
  return entry != nullptr ? entry->texture : 0;
}

const ImageEntry* ImageSlotEntry(const AppState& app, int slot) { return ImageSlotEntry(*app.images, slot); }

bool ImageSlotSize(const AppState& app, int slot, float& width, float& height) {
  return ImageSlotSize(*app.images, slot, width, height);
}

DeviceHandle ImageSlotTexture(const AppState& app, int slot) { return ImageSlotTexture(*app.images, slot); }

void BindImageTexture(AppState& app, int image) {
  if (app.device == nullptr) return;
  app.device->SetTexture(ImageSlotTexture(app, image));
}

}  // namespace kq
