// Builds LightWave object files of the LWOB form: SRFS, PNTS, POLS and one SURF per surface, all
// big-endian IFF chunks, optionally in layers (LAYR, PNTS, POLS each) as layered objects carry them;
// and the bare chunk and form builders for damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::testing {

struct LwoPolygon {
  std::vector<uint16_t> points;
  int16_t surface = 1;  // 1-based; written negated when there are detail polygons
  std::vector<LwoPolygon> details;
};

struct LwoSurface {
  std::string name;
  std::optional<std::array<uint8_t, 3>> colour;  // COLR sub-chunk when set
};

// A layer after the first: its own points, and polygons whose indices count from its first point.
struct LwoLayer {
  std::vector<std::array<float, 3>> points;
  std::vector<LwoPolygon> polygons;
};

struct LwoModel {
  std::string formType = "LWOB";
  std::vector<std::array<float, 3>> points;
  std::vector<LwoSurface> surfaces;
  std::vector<LwoPolygon> polygons;
  bool layered = false;              // a LAYR chunk before the points and before each further layer
  std::vector<LwoLayer> moreLayers;  // written after the first layer, each with its LAYR when layered
  bool writePoints = true;
  bool writeSurfaceNames = true;
  bool writePolygons = true;
};

// A cube of side 1 (points 0..1): 8 points, 6 quadrilaterals of surface 1.
LwoModel MakeLwoCube();

// One chunk: 4-byte id, big-endian u32 length, the data, and a pad byte when the length is odd.
std::vector<uint8_t> LwoChunk(std::string_view id, std::span<const uint8_t> data);

// "FORM", the size of what follows, the form type and the chunks as given.
std::vector<uint8_t> LwoForm(std::string_view type, const std::vector<std::vector<uint8_t>>& chunks);

// The chunks' data, as the writer makes them.
std::vector<uint8_t> LwoPointData(const std::vector<std::array<float, 3>>& points);
std::vector<uint8_t> LwoPolygonData(const std::vector<LwoPolygon>& polygons);
// u16 layer number, u16 flags 0 and the name padded to even length.
std::vector<uint8_t> LwoLayerData(uint16_t number, const std::string& name);
// A surface name padded to even length, then the sub-chunks (4-byte id, u16 length, data).
std::vector<uint8_t> LwoSurfaceData(const LwoSurface& surface);

std::vector<uint8_t> WriteLwo(const LwoModel& model);

}  // namespace kq::testing
