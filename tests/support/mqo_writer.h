// Builds Metasequoia text documents (MQO) the way the modeller writes them: header, scene chunk,
// material chunk and object chunks with vertex and face chunks, CR LF line ends.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kq::testing {

struct MqoMaterial {
  std::string name = "mat";
  std::string colour = "1.000 1.000 1.000 1.000";  // inside col(...), written as given
  std::string texture;                             // tex("...") when not empty, written as given
};

struct MqoFace {
  std::vector<int> vertices;              // V(...); the corner count written is their number
  int material = -1;                      // M(...) when 0 or more
  std::vector<std::array<float, 2>> uvs;  // UV(...) when not empty
};

struct MqoObject {
  std::string name = "obj1";
  bool mirror = false;
  std::vector<std::array<float, 3>> vertices;
  std::vector<MqoFace> faces;
};

struct MqoDocument {
  std::string header = "Metasequoia Document";
  std::string format = "Format Text Ver 1.0";
  std::vector<MqoMaterial> materials;  // no material chunk when empty
  std::vector<MqoObject> objects;
  std::string lineEnd = "\r\n";
};

// A cube of side `side` centred on the origin: 8 vertices, 6 quadrilaterals of material `material`.
MqoObject MakeMqoCube(float side, int material = 0);

std::string WriteMqo(const MqoDocument& document);

}  // namespace kq::testing
