// Image slots over the image table: every load takes a new entry, kept until the program ends or,
// for a movie's, until the next movie.
#include "formats/image_slots.h"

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

int BeginImageLoad(ImageTable& table, int slot, std::string_view fileName) {
  if (!IsImageSlot(slot)) return -1;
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
  return index;
}

int FinishImageLoad(ImageTable& table, int slot, int index) {
  if (!IsImageSlot(slot) || index < 0 || index >= MAX_IMAGE_ENTRIES) return -1;
  ImageSlot& target = table.slots[slot];
  ImageEntry& entry = table.entries[index];
  if (entry.loaded) {
    target.loaded = 1;
    return index;
  }
  entry.width = FALLBACK_IMAGE_SIDE;
  entry.height = FALLBACK_IMAGE_SIDE;
  target.index = -1;
  return -1;
}

void ReleaseMovieEntries(ImageTable& table, bool (&released)[MAX_IMAGE_ENTRIES]) {
  bool any = false;
  for (int i = 0; i < MAX_IMAGE_ENTRIES; ++i) {
    ImageEntry& entry = table.entries[i];
    released[i] = entry.inUse != 0 && entry.owner == ImageOwner::Movie;
    if (!released[i]) continue;
    entry = ImageEntry{};
    any = true;
  }
  if (!any) return;
  for (ImageSlot& slot : table.slots) {
    if (slot.index >= 0 && slot.index < MAX_IMAGE_ENTRIES && released[slot.index]) slot = ImageSlot{};
  }
}

const ImageEntry* ImageSlotEntry(const ImageTable& table, int slot, int* index) {
  if (!IsImageSlot(slot)) return nullptr;
  const ImageSlot& source = table.slots[slot];
  // `loaded` stays 1 after a later failed load; the index tells whether the slot shows anything.
  if (source.loaded != 1 || source.index < 0 || source.index >= MAX_IMAGE_ENTRIES) return nullptr;
  if (index != nullptr) *index = source.index;
  return &table.entries[source.index];
}

bool ImageSlotSize(const ImageTable& table, int slot, float& width, float& height) {
  const ImageEntry* entry = ImageSlotEntry(table, slot);
  width = entry != nullptr ? entry->width : 0.0f;
  height = entry != nullptr ? entry->height : 0.0f;
  return entry != nullptr;
}

}  // namespace kq
