// Metasequoia text document writer.
#include "support/mqo_writer.h"

#include <cstdio>

namespace kq::testing {
namespace {

// Formats a Metasequoia document as text by appending to one string: header lines, a fixed scene,
// the materials if there are some, each object with its vertices and faces, and the closing Eof.
// Coordinates go through Fixed, which sets the number of decimals, and the document's own line
// ending is used throughout. Names and colours are inserted unescaped, so quotes in them would end
// up in the syntax.
std::string Fixed(float value, int decimals) {
  // Room for the largest float: 39 digits, a sign, a point and the 4 or 5 decimals used here.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

}  // namespace

MqoObject MakeMqoCube(float side, int material) {
  // Corners lie at plus and minus half the side, so side 10 spans -5 to 5.
  float h = side / 2;
  MqoObject cube;
  cube.vertices = {{-h, h, h}, {-h, -h, h}, {h, h, h},   {h, -h, h},
                   {h, h, -h}, {h, -h, -h}, {-h, h, -h}, {-h, -h, -h}};
  const int quads[6][4] = {{0, 2, 3, 1}, {2, 4, 5, 3}, {4, 6, 7, 5},
                           {6, 0, 1, 7}, {6, 4, 2, 0}, {1, 3, 5, 7}};
  for (const auto& q : quads) cube.faces.push_back({{q[0], q[1], q[2], q[3]}, material, {}});
  return cube;
}

std::string WriteMqo(const MqoDocument& d) {
  const std::string& e = d.lineEnd;
  std::string out = d.header + e + d.format + e + e;
  out += "Scene {" + e + "\tpos 0.0000 0.0000 1500.0000" + e + "\tlookat 0.0000 0.0000 0.0000" + e + "}" + e;
  if (!d.materials.empty()) {
    out += "Material " + std::to_string(d.materials.size()) + " {" + e;
    for (const MqoMaterial& m : d.materials) {
      out += "\t\"" + m.name + "\" shader(3) col(" + m.colour + ") dif(0.800) amb(0.600) emi(0.000)";
      if (!m.texture.empty()) out += " tex(\"" + m.texture + "\")";
      out += e;
    }
    out += "}" + e;
  }
  for (const MqoObject& o : d.objects) {
    out += "Object \"" + o.name + "\" {" + e + "\tdepth 0" + e + "\tfolding 0" + e;
    out += "\tscale 1.000000 1.000000 1.000000" + e + "\tvisible 15" + e;
    if (o.mirror) out += "\tmirror 1" + e + "\tmirror_axis 1" + e;
    out += "\tvertex " + std::to_string(o.vertices.size()) + " {" + e;
    for (const auto& v : o.vertices) {
      out += "\t\t" + Fixed(v[0], 4) + " " + Fixed(v[1], 4) + " " + Fixed(v[2], 4) + e;
    }
    out += "\t}" + e + "\tface " + std::to_string(o.faces.size()) + " {" + e;
    for (const MqoFace& f : o.faces) {
      // The corner count is taken from the list, so the two agree. The first face of MakeMqoCube
      // with material 0 becomes 4 V(0 2 3 1) M(0).
      out += "\t\t" + std::to_string(f.vertices.size()) + " V(";
      for (size_t k = 0; k < f.vertices.size(); ++k)
        out += (k > 0 ? " " : "") + std::to_string(f.vertices[k]);
      out += ")";
      // A negative material leaves M out altogether, while 0 is a real index and is written.
      if (f.material >= 0) out += " M(" + std::to_string(f.material) + ")";
      if (!f.uvs.empty()) {
        out += " UV(";
        // Pairs are written as given, without a check that there is one per corner.
        for (size_t k = 0; k < f.uvs.size(); ++k) {
          out += (k > 0 ? " " : "") + Fixed(f.uvs[k][0], 5) + " " + Fixed(f.uvs[k][1], 5);
        }
        out += ")";
      }
      out += e;
    }
    out += "\t}" + e + "}" + e;
  }
  out += "Eof" + e;
  return out;
}

}  // namespace kq::testing
