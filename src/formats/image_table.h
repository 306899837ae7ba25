// The image table (1024 loaded images: a movie's are kept until the next movie replaces it, all
// others until exit) and the 1024 image slots that scripts, movies and the MX importer address by number.
// The entries' device textures are kept beside the table, by entry, in render's ImageTextureTable.
#pragma once

#include <cstdint>
#include <string>

namespace kq {

constexpr int MAX_IMAGE_ENTRIES = 1024;
constexpr int MAX_IMAGE_SLOTS = 1024;

// The size an image is drawn with when its load failed.
constexpr float FALLBACK_IMAGE_SIDE = 32.0f;

// Who an entry was loaded for. A movie's entries (its image objects and the images of the models
// it loads) are given back when the next movie replaces it; the others stay until exit.
enum class ImageOwner : uint8_t { Run, Movie };

struct ImageEntry {
  uint8_t inUse = 0;                   // handed out to a load; given back only with the movie that owns it
  ImageOwner owner = ImageOwner::Run;  // who it was loaded for
  std::string fileName;                // the name the entry was loaded from (cp932)
  float width = 0.0f;                  // the image's own size; 32 x 32 when the load failed
  float height = 0.0f;
  bool loaded = false;  // the file was decoded and, with a device, made into a texture
};

struct ImageSlot {
  int32_t loaded = 0;      // 1 once a load through this slot succeeded
  int32_t index = -1;      // the entry the slot shows; -1 when none (its last load failed)
  bool requested = false;  // a load went through this slot (the state report lists these)
};

struct ImageTable {
  ImageEntry entries[MAX_IMAGE_ENTRIES];
  ImageSlot slots[MAX_IMAGE_SLOTS];
  ImageOwner loadsFor = ImageOwner::Run;  // the owner new entries get: Movie while a movie loads
};

}  // namespace kq
