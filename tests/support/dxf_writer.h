// Builds ASCII DXF files: group code and value line pairs in an ENTITIES section, with 3DFACE
// entities made from their four corners. Codes can be indented the way AutoCAD right-aligns them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kq::testing {

struct DxfPair {
  std::string code;
  std::string value;
};

using DxfPoint = std::array<float, 3>;

struct DxfStyle {
  bool indentCodes = false;  // codes right-aligned in three columns ("  0", " 10")
  std::string lineEnd = "\r\n";
};

// "0 3DFACE", the layer (code 8) when `layer` is not empty, then codes 10, 20, 30 of P1 up to 13,
// 23, 33 of P4.
std::vector<DxfPair> Dxf3dFace(const std::array<DxfPoint, 4>& corners, const std::string& layer = "0");

// The pairs wrapped in "SECTION ENTITIES ... ENDSEC" and closed by "EOF".
std::string WriteDxf(const std::vector<DxfPair>& entities, const DxfStyle& style = {});

// Numbers as the writer puts them in value lines.
std::string DxfNumber(float value);

}  // namespace kq::testing
