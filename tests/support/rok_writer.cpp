// ROK model file writer.
#include "support/rok_writer.h"

#include <cstdio>

namespace kq::testing {
namespace {

// Turns a RokModel into the text of a ROK file. RokLines lists the values section by section,
// points before the edges that refer to them and edges before faces, and WriteRok joins that list
// with the model's line end. Face numbers and corner counts are derived unless the model sets
// them.
std::string Number(float value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros, so 1.0f is written as 1 and 0.1f as
  // 0.1.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::vector<RokPaletteEntry> MakeRokPalette() {
  std::vector<RokPaletteEntry> palette;
  // Each entry differs from the others, so a wrong index shows: entry 2 is 20, 40, 60 in both
  // colours.
  for (int i = 1; i <= 13; ++i) palette.push_back({10 * i, 20 * i, 30 * i, 10 * i, 20 * i, 30 * i});
  return palette;
}

RokModel MakeRokTriangle() {
  RokModel model;
  model.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  model.edges = {{1, 2}, {2, 3}, {3, 1}};
  model.faces = {{{1, 2, 3}}};
  model.palette = MakeRokPalette();
  return model;
}

std::vector<std::string> RokLines(const RokModel& model) {
  std::vector<std::string> lines = model.preamble;
  lines.push_back("POINT");
  for (size_t i = 0; i < model.points.size(); ++i) {
    const RokPoint& p = model.points[i];
    lines.push_back(std::to_string(i + 1));
    // With these four fixed zeros, a point takes eight lines.
    for (int k = 0; k < 4; ++k) lines.push_back("0");
    lines.push_back(Number(p.x));
    lines.push_back(Number(p.y));
    lines.push_back(Number(p.z));
  }
  lines.push_back("LINE0");
  for (const RokEdge& e : model.edges) {
    lines.push_back(std::to_string(e.a));
    lines.push_back(std::to_string(e.b));
    lines.push_back("0");
    lines.push_back("0");
  }
  lines.push_back("FACE0");
  int32_t number = 0;
  for (const RokFace& f : model.faces) {
    // A number set by hand also becomes the base for the faces after it: 0, 5, 0 is written as 1,
    // 5, 6.
    number = f.number != 0 ? f.number : number + 1;
    lines.push_back(
        std::to_string(f.cornerCount != 0 ? f.cornerCount : static_cast<int32_t>(f.edges.size())));
    lines.push_back(std::to_string(f.palette));
    lines.push_back(std::to_string(number));
    for (int32_t e : f.edges) lines.push_back(std::to_string(e));
  }
  lines.push_back("END00");
  lines.push_back("OTHER");
  lines.push_back("PALC0");
  // Taken from its own field, not from the palette's length, so the two can disagree.
  lines.push_back(std::to_string(model.paletteSize));
  lines.push_back("0");
  for (const RokPaletteEntry& c : model.palette) {
    // The closing 0 makes seven lines per entry.
    for (int32_t v : {c.r1, c.g1, c.b1, c.r2, c.g2, c.b2, 0}) lines.push_back(std::to_string(v));
  }
  lines.push_back("ENDP0");
  return lines;
}

std::string WriteRok(const RokModel& model) {
  std::string text;
  for (const std::string& line : RokLines(model)) text += line + model.lineEnd;
  return text;
}

}  // namespace kq::testing
