// ROK import: numbered points, edges between them, faces made of edges and a 13-entry palette,
// read from short text lines into unshared, per-corner coloured faces drawn flat and double-sided.
#include "importers/rok_importer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "formats/model_record.h"
#include "importers/import_common.h"
#include "importers/text_lines.h"
#include "importers/text_numbers.h"

namespace kq {
namespace {

// Lines are read at most this many characters at a time.
constexpr size_t ROK_LINE_LENGTH = 19;
constexpr int32_t ROK_PALETTE_SIZE = 13;
constexpr float ROK_SCALE = 10.0f;
constexpr float ROK_GREY = 128.0f;

struct RokEdge {
  int32_t a = 0;  // 1-based point numbers
  int32_t b = 0;
};

struct RokFace {
  int32_t cornerCount = 0;
  int32_t palette = 0;
  int32_t edges[4] = {};  // 1-based edge numbers; the fourth is read and not used
};

struct RokFile {
  std::vector<Vec3> points;
  std::vector<RokEdge> edges;
  std::vector<RokFace> faces;
  Color4 palette[ROK_PALETTE_SIZE + 1];
};

class RokLines {
 public:
  explicit RokLines(std::span<const uint8_t> bytes) : reader_(bytes, ROK_LINE_LENGTH) {}

  bool Next(std::string_view& line) { return reader_.Next(line); }

  bool NextInt(int32_t& value) {
    std::string_view line;
    if (!reader_.Next(line)) return false;
    value = ParseLeadingInt(line);
    return true;
  }

  bool NextFloat(float& value) {
    std::string_view line;
    if (!reader_.Next(line)) return false;
    value = ParseLeadingFloat(line);
    return true;
  }

  bool Skip(int count) {
    std::string_view line;
    for (int i = 0; i < count; ++i) {
      if (!reader_.Next(line)) return false;
    }
    return true;
  }

  // Moves past the line equal to `marker`; false when the file ends first.
  bool SkipPast(std::string_view marker) {
    std::string_view line;
    while (reader_.Next(line)) {
      if (line == marker) return true;
    }
    return false;
  }

 private:
  TextLineReader reader_;
};

bool ReadPoints(RokLines& lines, RokFile& file) {
  std::string_view line;
  for (;;) {
    if (!lines.Next(line)) return false;
    if (line == "LINE0") return true;
    if (ParseLeadingInt(line) != static_cast<int64_t>(file.points.size()) + 1) return false;
    Vec3 point;
    if (!lines.Skip(4) || !lines.NextFloat(point.x) || !lines.NextFloat(point.y) ||
        !lines.NextFloat(point.z)) {
      return false;
    }
    file.points.push_back(point);
  }
}

bool ReadEdges(RokLines& lines, RokFile& file) {
  auto pointCount = static_cast<int64_t>(file.points.size());
  std::string_view line;
  for (;;) {
    if (!lines.Next(line)) return false;
    if (line == "FACE0") return !file.edges.empty();
    RokEdge edge;
    edge.a = ParseLeadingInt(line);
    if (!lines.NextInt(edge.b) || !lines.Skip(2)) return false;
    if (edge.a < 1 || edge.a > pointCount || edge.b < 1 || edge.b > pointCount) return false;
    file.edges.push_back(edge);
  }
}

bool ReadFaces(RokLines& lines, RokFile& file) {
  auto edgeCount = static_cast<int64_t>(file.edges.size());
  std::string_view line;
  for (;;) {
    if (!lines.Next(line)) return false;
    if (line == "END00") return !file.faces.empty();
    RokFace face;
    face.cornerCount = ParseLeadingInt(line);
    if (face.cornerCount != 3 && face.cornerCount != 4) return false;
    int32_t number = 0;
    if (!lines.NextInt(face.palette) || !lines.NextInt(number)) return false;
    if (face.palette < 0 || face.palette > ROK_PALETTE_SIZE) return false;
    if (number != static_cast<int64_t>(file.faces.size()) + 1) return false;
    for (int e = 0; e < face.cornerCount; ++e) {
      if (!lines.NextInt(face.edges[e])) return false;
      if (face.edges[e] < 1 || face.edges[e] > edgeCount) return false;
    }
    file.faces.push_back(face);
  }
}

bool ReadPalette(RokLines& lines, RokFile& file) {
  int32_t size = 0;
  if (!lines.SkipPast("PALC0") || !lines.NextInt(size) || size != ROK_PALETTE_SIZE || !lines.Skip(1)) {
    return false;
  }
  int32_t entries = 0;
  std::string_view line;
  for (;;) {
    if (!lines.Next(line)) return false;
    if (line == "ENDP0") return entries == ROK_PALETTE_SIZE;
    if (entries == ROK_PALETTE_SIZE) return false;
    int32_t channel[6] = {ParseLeadingInt(line)};
    for (int c = 1; c < 6; ++c) {
      if (!lines.NextInt(channel[c])) return false;
    }
    if (!lines.Skip(1)) return false;
    ++entries;
    // Each entry is shown in the average of its two colours (summed wide: a damaged file may hold
    // any int32).
    Color4& colour = file.palette[entries];
    colour.r = static_cast<float>(int64_t{channel[0]} + channel[3]) / 510.0f * 255.0f;
    colour.g = static_cast<float>(int64_t{channel[1]} + channel[4]) / 510.0f * 255.0f;
    colour.b = static_cast<float>(int64_t{channel[2]} + channel[5]) / 510.0f * 255.0f;
    colour.a = 255.0f;
  }
}

bool ReadRok(std::span<const uint8_t> bytes, RokFile& file) {
  RokLines lines(bytes);
  file.palette[0] = {ROK_GREY, ROK_GREY, ROK_GREY, 255.0f};
  return lines.SkipPast("POINT") && ReadPoints(lines, file) && ReadEdges(lines, file) &&
         ReadFaces(lines, file) && ReadPalette(lines, file);
}

// The corners of a face, 0-based, walked from the first edge through the shared points.
int FaceCorners(const RokFile& file, const RokFace& face, int32_t corners[4]) {
  const RokEdge& e1 = file.edges[face.edges[0] - 1];
  const RokEdge& e2 = file.edges[face.edges[1] - 1];
  int32_t a = e1.a;
  int32_t b = e1.b;
  // b must be the point the first edge shares with the second.
  if (e1.a == e2.a || e1.a == e2.b) std::swap(a, b);
  int32_t c = e2.a == b ? e2.b : e2.a;
  corners[0] = a - 1;
  corners[1] = b - 1;
  corners[2] = c - 1;
  if (face.cornerCount == 4) {
    const RokEdge& e3 = file.edges[face.edges[2] - 1];
    int32_t d = e3.a == c ? e3.b : e3.a;
    corners[3] = d - 1;
  }
  return face.cornerCount;
}

void FillRecord(ModelRecord& record, const RokFile& file) {
  // Every face owns four positions; a file with more faces than the record holds is cut.
  int faceCount = static_cast<int>(std::min<size_t>(file.faces.size(), MAX_FACES));
  for (int j = 0; j < faceCount; ++j) {
    const RokFace& source = file.faces[j];
    int32_t corners[4] = {};
    int n = FaceCorners(file, source, corners);
    Face& face = record.faces[j];
    face.used = 1;
    face.group = 0;
    face.cornerCount = static_cast<uint8_t>(n);
    for (int l = 0; l < n; ++l) {
      const Vec3& point = file.points[corners[l]];
      auto entry = static_cast<uint16_t>(4 * j + l);
      record.positions[entry] = {ROK_SCALE * point.x, -ROK_SCALE * point.y, ROK_SCALE * point.z};
      record.colors[entry] = file.palette[source.palette];
      face.corners[l] = {entry, 0, entry, 0};
    }
    record.vertexCount = static_cast<uint16_t>(record.vertexCount + 4);
    record.colorCount = static_cast<uint16_t>(record.colorCount + 4);
  }
  record.faceCount = faceCount;
  record.uvs[0] = {0.0f, 0.0f};
  record.uvCount = 1;
  for (int g = 0; g < record.groupCount && g < MAX_GROUPS; ++g) record.groups[g].doubleSided = 1;
  record.groups[0].displayMode = 3;
  record.useVertexColors = 1;
  record.drawModeChanged = 1;
}

}  // namespace

ImportResult ReadRok(std::span<const uint8_t> bytes, std::string_view fileName) {
  ImportResult result;
  result.record = CreateImportRecord();
  if (!result.record) return result;
  SetImportFileName(*result.record, fileName);
  // The whole file is checked before anything of it goes into the record.
  RokFile file;
  if (!ReadRok(bytes, file)) return result;
  FillRecord(*result.record, file);
  result.read = true;
  return result;
}

}  // namespace kq
