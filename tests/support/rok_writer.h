// Builds ROK model files: numbered points, edges, faces made of edges and the 13-entry palette,
// one value per line. Every count and number the reader checks can be set by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct RokPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct RokEdge {
  int32_t a = 1;  // 1-based point numbers
  int32_t b = 2;
};

struct RokFace {
  std::vector<int32_t> edges;  // 1-based edge numbers, written in this order
  int32_t palette = 1;
  int32_t cornerCount = 0;  // 0: the number of edges
  int32_t number = 0;       // 0: one more than the previous face's
};

struct RokPaletteEntry {
  int32_t r1 = 0, g1 = 0, b1 = 0;
  int32_t r2 = 0, g2 = 0, b2 = 0;
};

struct RokModel {
  std::vector<std::string> preamble = {"ROK"};  // lines before "POINT"
  std::vector<RokPoint> points;
  std::vector<RokEdge> edges;
  std::vector<RokFace> faces;
  int32_t paletteSize = 13;              // the line after "PALC0"
  std::vector<RokPaletteEntry> palette;  // written as given (13 for a valid file)
  std::string lineEnd = "\r\n";
};

// A palette of 13 entries, entry i (1-based) with both colours (10 i, 20 i, 30 i).
std::vector<RokPaletteEntry> MakeRokPalette();

// One triangle over points (0, 0, 0), (1, 0, 0), (0, 1, 0) with edges (1, 2), (2, 3), (3, 1).
RokModel MakeRokTriangle();

// The file's lines, without line ends.
std::vector<std::string> RokLines(const RokModel& model);

// The lines joined with the model's line end, one after the last line too.
std::string WriteRok(const RokModel& model);

}  // namespace kq::testing
