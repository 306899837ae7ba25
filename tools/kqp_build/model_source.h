// The readable description of a model that kqp_build turns into a KQP file: groups, bones, tubes
// of skinned quads and keyed motions, as parsed from the source text.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kq::tools {

struct SourceGroup {
  std::string name;  // UTF-8
  std::array<float, 4> color = {200.0f, 200.0f, 200.0f, 255.0f};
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
  std::vector<SourceBone> bones;
  std::vector<SourceTube> tubes;
  std::vector<SourceMotion> motions;
};

// Parses `text`; false with messages of the form "SOURCE:LINE: message" in `errors`.
bool ParseModelSource(const std::string& text, const std::string& sourceName, ModelSource& model,
                      std::vector<std::string>& errors);

}  // namespace kq::tools
