// Builds KQA 2D-animation files of the three versions from plain structs. Strings are written as
// given (cp932 bytes), counts as the vectors' sizes unless an override asks for another number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

// The 48-byte key as stored.
struct KqaFileKey {
  int32_t frame = 0;
  int32_t visible = 1;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int32_t image = 0;
  int32_t r = 255;
  int32_t g = 255;
  int32_t b = 255;
  int32_t a = 255;
};

// Version 2003000: a flip book of one part.
struct KqaFlipBook {
  std::vector<std::string> images;  // written after the empty placeholder entry
  int32_t frameCount = 60;
  struct Key {
    int32_t frame = 0;
    int32_t image = 0;  // 1-based image number as the file stores it
  };
  std::vector<Key> keys;
};

struct KqaFileImage {
  std::string name;
  int32_t anchorX = 0;
  int32_t anchorY = 0;
};

struct KqaFileMotion {
  int32_t used = 1;
  std::string name = "motion";
  int32_t frameCount = 60;
};

struct KqaFilePart {
  int32_t enabled = 1;
  std::string name;  // written by version 2004050 only
  int32_t parent = 0;
  std::vector<std::vector<KqaFileKey>> keys;  // one list per motion; missing lists are written empty
};

// Versions 2004000 and 2004050.
struct KqaTree {
  int32_t version = 2004050;
  std::vector<KqaFileImage> images;
  std::vector<KqaFileMotion> motions = {KqaFileMotion{}};
  std::vector<KqaFilePart> parts;  // parts 1..; the part count written is parts.size() + 1
};

std::vector<uint8_t> WriteKqaFlipBook(const KqaFlipBook& book);
std::vector<uint8_t> WriteKqaTree(const KqaTree& tree);
// A plain 24-bit BMP of one colour (0xRRGGBB), for the images the animations show.
std::vector<uint8_t> WriteSolidBmp(int32_t width, int32_t height, uint32_t rgb);
// Just the tag and a version.
std::vector<uint8_t> WriteKqaHeader(int32_t version, const char tag[3] = "KQA");

}  // namespace kq::testing
