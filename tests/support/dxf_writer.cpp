// ASCII DXF writer.
#include "support/dxf_writer.h"

#include <cstdio>

namespace kq::testing {

// Builds ASCII DXF text in two steps: a face becomes a flat list of code and value pairs, then
// WriteDxf frames such a list as one section and writes each pair as two lines.
std::string DxfNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::vector<DxfPair> Dxf3dFace(const std::array<DxfPoint, 4>& corners, const std::string& layer) {
  std::vector<DxfPair> pairs = {{"0", "3DFACE"}};
  if (!layer.empty()) pairs.push_back({"8", layer});
  for (int p = 0; p < 4; ++p) {
    for (int axis = 0; axis < 3; ++axis) {
      // The tens digit is the axis and the units digit the corner: y of the third corner is 10 * 2
      // + 2 = 22.
      pairs.push_back({std::to_string(10 * (axis + 1) + p), DxfNumber(corners[p][axis])});
    }
  }
  return pairs;
}

std::string WriteDxf(const std::vector<DxfPair>& entities, const DxfStyle& style) {
  std::vector<DxfPair> all = {{"0", "SECTION"}, {"2", "ENTITIES"}};
  all.insert(all.end(), entities.begin(), entities.end());
  all.push_back({"0", "ENDSEC"});
  all.push_back({"0", "EOF"});
  std::string out;
  for (const DxfPair& pair : all) {
    std::string code = pair.code;
    // The size test also keeps the unsigned subtraction from wrapping on longer codes.
    if (style.indentCodes && code.size() < 3) code = std::string(3 - code.size(), ' ') + code;
    out += code + style.lineEnd + pair.value + style.lineEnd;
  }
  return out;
}

}  // namespace kq::testing
