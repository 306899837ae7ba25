// LWO import of the LWOB form and of the layered LWLO form, which carries the same chunks: points,
// surface names, polygons and the surface colours, read from the IFF chunks into faces whose groups
// are the surfaces, surfaces of equal colour sharing one.
#include "importers/lwo_importer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "formats/model_record.h"
#include "importers/import_common.h"

namespace kq {
namespace {

constexpr float LWO_SCALE = 10.0f;
constexpr uint8_t LWO_DEFAULT_GREY = 128;
constexpr size_t FORM_HEADER_SIZE = 12;
constexpr size_t CHUNK_HEADER_SIZE = 8;
constexpr size_t SUB_CHUNK_HEADER_SIZE = 6;

struct SurfaceColour {
  uint8_t r = LWO_DEFAULT_GREY;
  uint8_t g = LWO_DEFAULT_GREY;
  uint8_t b = LWO_DEFAULT_GREY;
};

// One "POLS" chunk and the points its indices count from: the points of its layer.
struct PolygonList {
  std::span<const uint8_t> values;  // big-endian u16 values
  size_t firstPoint = 0;
  size_t pointCount = 0;
};

struct LwoFile {
  bool layered = false;  // LWLO: every "PNTS" starts a layer whose points follow the earlier ones
  bool hasPoints = false;
  bool hasSurfaces = false;
  bool hasPolygons = false;
  std::vector<Vec3> points;                    // at most MAX_VERTICES
  std::vector<std::string_view> surfaceNames;  // at most MAX_GROUPS, views into the file
  std::vector<PolygonList> polygonLists;       // one in an LWOB file: the last "POLS"
  size_t layerFirstPoint = 0;
  size_t layerPointCount = 0;
  SurfaceColour colours[MAX_GROUPS];
};

uint16_t BigU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

uint32_t BigU32(std::span<const uint8_t> bytes, size_t at) {
  return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<uint32_t>(bytes[at + 2]) << 8) | static_cast<uint32_t>(bytes[at + 3]);
}

float BigF32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t bits = BigU32(bytes, at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IdIs(std::span<const uint8_t> bytes, size_t at, const char (&id)[5]) {
  return std::memcmp(bytes.data() + at, id, 4) == 0;
}

// A NUL-terminated name padded to an even length, starting at `at`; `at` moves past it.
std::string_view ReadPaddedName(std::span<const uint8_t> data, size_t& at) {
  const auto* start = reinterpret_cast<const char*>(data.data() + at);
  size_t available = data.size() - at;
  const void* nul = std::memchr(start, 0, available);
  size_t length = nul == nullptr ? available : static_cast<size_t>(static_cast<const char*>(nul) - start);
  at += length + 1;
  if (at % 2 != 0) ++at;
  at = std::min(at, data.size());
  return {start, length};
}

// An LWOB file's points replace any earlier ones; a layer's points are appended, as far as the
// record has room.
void ReadPoints(std::span<const uint8_t> data, LwoFile& file) {
  if (!file.layered) file.points.clear();
  size_t first = file.points.size();
  size_t count = std::min<size_t>(data.size() / 12, MAX_VERTICES - first);
  file.points.resize(first + count);
  for (size_t i = 0; i < count; ++i) {
    file.points[first + i] = {BigF32(data, 12 * i), BigF32(data, 12 * i + 4), BigF32(data, 12 * i + 8)};
  }
  file.layerFirstPoint = first;
  file.layerPointCount = count;
  file.hasPoints = true;
}

void ReadPolygons(std::span<const uint8_t> data, LwoFile& file) {
  if (!file.layered) file.polygonLists.clear();
  file.polygonLists.push_back({data.first(data.size() / 2 * 2), file.layerFirstPoint, file.layerPointCount});
  file.hasPolygons = true;
}

void ReadSurfaceNames(std::span<const uint8_t> data, LwoFile& file) {
  file.surfaceNames.clear();
  size_t at = 0;
  while (at < data.size() && file.surfaceNames.size() < MAX_GROUPS) {
    file.surfaceNames.push_back(ReadPaddedName(data, at));
  }
  file.hasSurfaces = true;
}

// A surface definition: its name picks the surface (or the one after the last defined), and its
// "COLR" sub-chunk gives the colour. Other sub-chunks are skipped by their lengths.
void ReadSurface(std::span<const uint8_t> data, LwoFile& file, size_t& current) {
  size_t at = 0;
  std::string_view name = ReadPaddedName(data, at);
  for (size_t i = 0; i < file.surfaceNames.size(); ++i) {
    if (file.surfaceNames[i] == name) {
      current = i;
      break;
    }
  }
  while (at + SUB_CHUNK_HEADER_SIZE <= data.size()) {
    size_t length = BigU16(data, at + 4);
    size_t body = at + SUB_CHUNK_HEADER_SIZE;
    if (length > data.size() - body) break;
    if (IdIs(data, at, "COLR") && length >= 3 && current < MAX_GROUPS) {
      file.colours[current] = {data[body], data[body + 1], data[body + 2]};
    }
    at = body + length + (length % 2);
  }
  ++current;
}

// Walks the chunks of an LWOB or LWLO form; the later forms (LWO2, LWO3, LXOB) lay their chunks out
// differently and are refused. A chunk whose length runs past the end of the file ends the walk;
// odd lengths are followed by the pad byte every IFF file carries. In an LWLO file "LAYR" starts a
// layer; other chunks are passed over.
bool ReadLwo(std::span<const uint8_t> bytes, LwoFile& file) {
  if (bytes.size() < FORM_HEADER_SIZE || bytes[0] != 'F') return false;
  file.layered = IdIs(bytes, 8, "LWLO");
  if (!file.layered && !IdIs(bytes, 8, "LWOB")) return false;
  int64_t remaining = static_cast<int64_t>(BigU32(bytes, 4)) - 4;
  size_t at = FORM_HEADER_SIZE;
  size_t currentSurface = 0;
  while (remaining > 0 && at + CHUNK_HEADER_SIZE <= bytes.size()) {
    size_t length = BigU32(bytes, at + 4);
    size_t body = at + CHUNK_HEADER_SIZE;
    if (length > bytes.size() - body) break;
    std::span<const uint8_t> data = bytes.subspan(body, length);
    if (IdIs(bytes, at, "PNTS")) {
      ReadPoints(data, file);
    } else if (IdIs(bytes, at, "SRFS")) {
      ReadSurfaceNames(data, file);
    } else if (IdIs(bytes, at, "POLS")) {
      ReadPolygons(data, file);
    } else if (IdIs(bytes, at, "SURF")) {
      ReadSurface(data, file, currentSurface);
    } else if (file.layered && IdIs(bytes, at, "LAYR")) {
      file.layerFirstPoint = file.points.size();
      file.layerPointCount = 0;
    }
    size_t consumed = CHUNK_HEADER_SIZE + length + (length % 2);
    at += consumed;
    remaining -= static_cast<int64_t>(consumed);
  }
  // An LWOB file's polygons index its point table wherever the chunks stand.
  if (!file.layered && !file.polygonLists.empty()) {
    file.polygonLists[0].firstPoint = 0;
    file.polygonLists[0].pointCount = file.points.size();
  }
  return file.hasPoints && file.hasSurfaces && file.hasPolygons;
}

class FaceBuilder {
 public:
  FaceBuilder(ModelRecord& record, const int32_t* surfaceGroups, const SurfaceColour* colours)
      : record_(record), surfaceGroups_(surfaceGroups), colours_(colours) {}

  // One polygon; more than four corners are split into a fan of quadrilaterals from the first
  // corner, with a closing triangle when one corner is left over, so the whole area stays.
  void AddPolygon(const uint16_t* corners, int count, int surface) {
    if (count <= MAX_FACE_CORNERS) {
      AddFace(corners, count, surface);
      return;
    }
    int last = count - 1;
    for (int start = 1; start < last;) {
      int pieceCorners = last - start >= 2 ? 4 : 3;
      uint16_t piece[4] = {corners[0], corners[start], corners[start + 1], 0};
      if (pieceCorners == 4) piece[3] = corners[start + 2];
      AddFace(piece, pieceCorners, surface);
      start += pieceCorners - 2;
    }
  }

  bool Full() const { return record_.faceCount >= MAX_FACES; }

 private:
  void AddFace(const uint16_t* corners, int count, int surface) {
    if (Full()) return;
    int f = record_.faceCount;
    Face& face = record_.faces[f];
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(count);
    face.group = surface < 0 ? 0 : surfaceGroups_[surface];
    for (int k = 0; k < count; ++k) face.corners[k] = {corners[k], 0, static_cast<uint16_t>(f), 0};
    SurfaceColour colour = surface < 0 ? SurfaceColour{} : colours_[surface];
    record_.colors[f] = {static_cast<float>(colour.r), static_cast<float>(colour.g),
                         static_cast<float>(colour.b), 255.0f};
    record_.colorCount = static_cast<uint16_t>(f + 1);
    record_.faceCount = f + 1;
  }

  ModelRecord& record_;
  const int32_t* surfaceGroups_;
  const SurfaceColour* colours_;
};

// Polygons: corner count, corner point indices, 1-based surface number. A negative surface number
// is followed by a count of detail polygons, which come next and are kept as ordinary polygons.
// Polygons naming a point beyond their layer's points are left out; surface numbers outside the
// table are taken as the first surface.
void AddPolygons(const PolygonList& list, const LwoFile& file, FaceBuilder& builder) {
  std::span<const uint8_t> data = list.values;
  size_t valueCount = data.size() / 2;
  auto surfaceCount = static_cast<int>(file.surfaceNames.size());
  std::vector<uint16_t> corners;
  size_t i = 0;
  while (i < valueCount && !builder.Full()) {
    size_t count = BigU16(data, 2 * i);
    if (count + 2 > valueCount - i) break;
    corners.resize(count);
    bool inTable = true;
    for (size_t k = 0; k < count; ++k) {
      size_t point = BigU16(data, 2 * (i + 1 + k));
      if (point >= list.pointCount) inTable = false;
      corners[k] = static_cast<uint16_t>(list.firstPoint + point);
    }
    int surfaceNumber = static_cast<int16_t>(BigU16(data, 2 * (i + 1 + count)));
    i += count + 2;
    if (surfaceNumber < 0) {
      surfaceNumber = -surfaceNumber;
      ++i;  // the detail count
    }
    int surface = surfaceNumber - 1;
    if (surface < 0 || surface >= surfaceCount) surface = surfaceCount == 0 ? -1 : 0;
    if (inTable && count > 0) builder.AddPolygon(corners.data(), static_cast<int>(count), surface);
  }
}

void FillRecord(ModelRecord& record, const LwoFile& file) {
  auto surfaceCount = static_cast<int>(file.surfaceNames.size());
  for (int i = 0; i < surfaceCount; ++i) {
    const SurfaceColour& c = file.colours[i];
    Group& group = record.groups[i];
    group.color[0] = c.r;
    group.color[1] = c.g;
    group.color[2] = c.b;
    group.color[3] = 255.0f;
  }
  record.groupCount = surfaceCount;
  // Faces go to the last group of their surface's colour, so surfaces of equal colour share one.
  int32_t surfaceGroups[MAX_GROUPS] = {};
  for (int i = 0; i < surfaceCount; ++i) {
    const SurfaceColour& c = file.colours[i];
    for (int g = surfaceCount - 1; g >= 0; --g) {
      const SurfaceColour& other = file.colours[g];
      if (other.r == c.r && other.g == c.g && other.b == c.b) {
        surfaceGroups[i] = g;
        break;
      }
    }
  }
  record.faceCount = 0;
  record.colorCount = 0;
  FaceBuilder builder(record, surfaceGroups, file.colours);
  for (const PolygonList& list : file.polygonLists) AddPolygons(list, file, builder);
  record.vertexCount = static_cast<uint16_t>(file.points.size());
  for (size_t i = 0; i < file.points.size(); ++i) {
    const Vec3& p = file.points[i];
    record.positions[i] = {LWO_SCALE * p.x, LWO_SCALE * p.y, LWO_SCALE * p.z};
  }
  for (float& channel : record.modelColor) channel = 255.0f;
  record.drawModeChanged = 1;
}

}  // namespace

ImportResult ReadLwo(std::span<const uint8_t> bytes, std::string_view fileName) {
  ImportResult result;
  result.record = CreateImportRecord();
  if (!result.record) return result;
  SetImportFileName(*result.record, fileName);
  LwoFile file;
  if (!ReadLwo(bytes, file)) return result;
  FillRecord(*result.record, file);
  result.read = true;
  return result;
}

}  // namespace kq
