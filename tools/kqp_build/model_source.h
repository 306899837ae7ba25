// The readable description of a model that kqp_build turns into a KQP file: groups with their
// textures, generated texture images, bones, tubes of skinned quads and keyed motions, as parsed
// from the source text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kq::tools {

struct SourceGroup {
  std::string name;  // UTF-8
  std::array<float, 4> color = {200.0f, 200.0f, 200.0f, 255.0f};
  std::string texture;  // UTF-8 image file name; empty: untextured
};

enum class ImagePattern : uint8_t { Checker, Stripes };

// A KQI image that kqp_build writes beside the model: a checkerboard of square cells, or stripes
// across the rows (bands of `cell` rows), in two colours.
struct SourceImage {
  int line = 0;
  std::string file;  // UTF-8 file name, written into the output's folder
  int width = 64;
  int height = 64;
  ImagePattern pattern = ImagePattern::Checker;
  int cell = 8;  // side of a cell, or height of a stripe, in pixels
  std::array<float, 4> first = {255.0f, 255.0f, 255.0f, 255.0f};
  std::array<float, 4> second = {128.0f, 128.0f, 128.0f, 255.0f};
};

struct SourceBone {
  std::string name;  // UTF-8
  int parent = 0;
  std::array<float, 3> offset = {};  // rest offset from the parent
};

// A closed tube along from..to with a cap at each end; its vertices are weighted between the
// listed bones, which are spread evenly along the axis.
struct SourceTube {
  int line = 0;
  int group = 0;
  std::array<float, 3> from = {};
  std::array<float, 3> to = {0.0f, 1.0f, 0.0f};
  float radius = 1.0f;
  int sides = 8;
  int rings = 2;
  std::vector<int> bones;
  std::vector<std::array<float, 4>> colors;  // blended from the first ring to the last
  // Cylindrical texture coordinates: u runs 0..around once round the tube, v 0..along from the
  // first ring to the last; the caps map the image's unit square onto their disc.
  float around = 1.0f;
  float along = 1.0f;
};

struct SourceKey {
  int bone = 0;
  int frame = 0;
  std::array<float, 3> move = {};
  std::array<float, 4> rotation = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
  std::array<float, 3> scale = {1.0f, 1.0f, 1.0f};
};

struct SourceMotion {
  std::string name;  // UTF-8
  int frames = 60;
  std::vector<SourceKey> keys;
};

struct ModelSource {
  int lighting = 1;
  int vertexColors = 0;
  std::vector<SourceGroup> groups;
  std::vector<SourceImage> images;
  std::vector<SourceBone> bones;
  std::vector<SourceTube> tubes;
  std::vector<SourceMotion> motions;
};

// Parses `text`; false with messages of the form "SOURCE:LINE: message" in `errors`.
bool ParseModelSource(const std::string& text, const std::string& sourceName, ModelSource& model,
                      std::vector<std::string>& errors);

}  // namespace kq::tools
