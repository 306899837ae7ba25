// The image table (every image loaded in the run, 1024 entries kept until exit) and the 1024 image
// slots that scripts, movies and the MX importer address by number.
#pragma once

#include <cstdint>
#include <string>

#include "display/device_types.h"

namespace kq {

constexpr int MAX_IMAGE_ENTRIES = 1024;
constexpr int MAX_IMAGE_SLOTS = 1024;

// The size an image is drawn with when its load failed.
constexpr float FALLBACK_IMAGE_SIDE = 32.0f;

struct ImageEntry {
  uint8_t inUse = 0;     // handed out to a load; never given back while the program runs
  std::string fileName;  // the name the entry was loaded from (cp932)
  float width = 0.0f;    // the image's own size; 32 x 32 when the load failed
  float height = 0.0f;
  DeviceHandle texture = 0;  // none when the load failed or the player has no device
  bool loaded = false;       // the file was decoded and, with a device, made into a texture
};

struct ImageSlot {
  int32_t loaded = 0;      // 1 once a load through this slot succeeded
  int32_t index = -1;      // the entry the slot shows; -1 when none (its last load failed)
  bool requested = false;  // a load went through this slot (the state report lists these)
};

struct ImageTable {
  ImageEntry entries[MAX_IMAGE_ENTRIES];
  ImageSlot slots[MAX_IMAGE_SLOTS];
};

}  // namespace kq
