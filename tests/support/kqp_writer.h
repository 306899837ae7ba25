// Builds KQP model files of every version from plain structs: each version writes only the fields
// its layout carries, in its order. Strings are written as given (cp932 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct KqpCorner {
  uint16_t vertex = 0;
  uint16_t normal = 0;
  uint16_t color = 0;
  uint16_t uv = 0;
};

struct KqpFace {
  int32_t used = 1;
  std::vector<KqpCorner> corners;  // any number: the corner count is written as its size
  int32_t group = 0;
};

struct KqpSkin {
  uint16_t bone1 = 0;
  uint16_t bone2 = 0;
  float weight = 1.0f;
  int32_t autoBind = 0;  // not written by the versions with 8-byte skin entries
};

struct KqpTexture {
  int32_t used = 1;
  std::string name;  // written only when used is 1
};

struct KqpGroup {
  std::string name;
  int32_t textureIndex = 0;
  std::array<float, 4> color = {200.0f, 200.0f, 200.0f, 255.0f};
  int32_t displayMode = 4;
  uint8_t legacyParam = 0;
  std::array<float, 4> uvTransform = {0.0f, 0.0f, 1.0f, 1.0f};
  int32_t doubleSided = 0;
  int32_t reservedMode = 4;
  int32_t mirror = 0;
  int32_t specularEnabled = 0;
  std::array<int32_t, 3> specularColor = {64, 64, 64};
};

struct KqpMotion {
  int32_t used = 1;
  std::string name;  // name and frame count are written only when used is 1
  int32_t frameCount = 60;
};

struct KqpKey {
  int32_t frame = 0;
  std::array<float, 3> position = {};
  std::array<float, 4> rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  std::array<float, 3> scale = {1.0f, 1.0f, 1.0f};
};

struct KqpBone {
  std::string name;
  int32_t parent = 0;
  std::array<float, 3> restPosition = {};
  std::array<float, 4> restRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  std::array<float, 3> restScale = {1.0f, 1.0f, 1.0f};
  // 2004002 and 2005000: one list per motion (missing lists are written empty).
  std::vector<std::vector<KqpKey>> keyLists;
};

struct KqpModel {
  std::array<char, 3> tag = {'K', 'Q', 'P'};
  int32_t version = 2005000;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 4>> colors;
  std::vector<std::array<float, 2>> uvs;
  std::vector<KqpSkin> skin;  // one per position; missing entries are written as the default
  std::vector<KqpFace> faces;
  std::vector<KqpTexture> textures;
  std::vector<KqpGroup> groups;
  int32_t lightingEnabled = 1;
  int32_t useVertexColors = 0;
  int32_t outlineEnabled = 0;
  float outlineWidth = 1.0f;
  std::vector<KqpMotion> motions;
  std::vector<KqpBone> bones;
  std::array<float, 4> modelColor = {255.0f, 255.0f, 255.0f, 255.0f};  // 2001010 to 2003030

  // 2000080: the texture flag and, when it is 1, the texture name and group 0's legacy value and
  // uv transform (taken from groups[0] when present).
  int32_t textureFlag = 0;
  std::string flagTextureName;

  // 2003030: the first motion's frame count, the key frames every bone shares, the sound names.
  int32_t firstMotionFrames = 60;
  std::vector<int32_t> keyFrames;
  std::vector<std::string> sounds;
};

// The file in the layout of model.version; versions without a layout of their own (development,
// unknown) get the current layout.
std::vector<uint8_t> WriteKqp(const KqpModel& model);

// A quad of four positions in the z = 0 plane with one face in group 0 and one group.
KqpModel MakeKqpQuad(int32_t version = 2005000);

}  // namespace kq::testing
