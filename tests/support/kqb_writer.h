// Builds KQB flat-model files from plain structs. Strings are written as given (cp932 bytes),
// counts as the vectors' sizes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct KqbFileCorner {
  uint16_t point = 0;
  uint16_t color = 0;
  uint16_t uv = 0;
};

struct KqbFileFace {
  int32_t used = 1;
  std::vector<KqbFileCorner> corners;  // any number: the corner count is written as its size
  int32_t group = 0;
};

struct KqbFileSkin {
  uint16_t bone1 = 0;
  uint16_t bone2 = 0;
  float weight = 1.0f;
};

struct KqbFileTexture {
  int32_t used = 1;
  std::string name;
};

struct KqbFileGroup {
  std::string name = "group";
  int32_t textureIndex = 0;
  std::array<float, 4> color = {255.0f, 255.0f, 255.0f, 255.0f};
  int32_t displayMode = 1;
};

struct KqbFileMotion {
  int32_t used = 1;
  std::string name = "motion";
  int32_t frameCount = 60;
};

struct KqbFileKey {
  int32_t frame = 0;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

struct KqbFileBone {
  std::string name = "bone";
  int32_t parent = 0;
  float restX = 0.0f;
  float restY = 0.0f;
  float restRotation = 0.0f;
  float restScaleX = 1.0f;
  float restScaleY = 1.0f;
  std::vector<std::vector<KqbFileKey>> keys;  // one list per motion; missing lists are written empty
};

struct KqbFile {
  char tag[3] = {'K', 'Q', 'B'};
  uint32_t version = 2004020;
  std::vector<std::array<float, 2>> points;
  std::vector<std::array<float, 4>> colors;
  std::vector<std::array<float, 2>> uvs;
  std::vector<KqbFileSkin> skin;  // padded with (0, 0, 1) up to one entry per point
  std::vector<KqbFileFace> faces;
  std::vector<KqbFileTexture> textures;
  std::vector<KqbFileGroup> groups = {KqbFileGroup{}};
  int32_t lighting = 1;
  int32_t vertexColors = 0;
  int32_t outline = 0;
  float outlineWidth = 1.0f;
  std::vector<KqbFileMotion> motions = {KqbFileMotion{}};
  std::vector<KqbFileBone> bones = {KqbFileBone{}};
};

std::vector<uint8_t> WriteKqb(const KqbFile& file);

}  // namespace kq::testing
