// LightWave object file writer (LWOB chunks, optionally layered).
#include "support/lwo_writer.h"

#include <cstring>

namespace kq::testing {
namespace {

// Serialises a LightWave object model to bytes. Helpers append big-endian integers, four-byte ids
// and padded names to a vector that the caller owns; the data functions build each chunk's payload
// from them, LwoChunk adds id and length, and LwoForm wraps the finished chunks. WriteLwo runs
// that path for a whole model, with the model's flags deciding which chunks appear. Each function
// returns a fresh vector, so nothing is shared between calls.
void U16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Ids shorter than four characters are filled with spaces and longer ones are cut, so the field is
// four bytes wide whatever is passed.
void Id(std::vector<uint8_t>& out, std::string_view id) {
  for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

void PaddedName(std::vector<uint8_t>& out, const std::string& name) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  // Evenness is judged on the whole vector, not on the name, so a name must start at an even
  // offset. "Default" takes 7 + 1 = 8 bytes; a four-letter name takes 4 + 1 + 1 = 6.
  if (out.size() % 2 != 0) out.push_back(0);
}

void Polygon(std::vector<uint8_t>& out, const LwoPolygon& p) {
  U16(out, static_cast<uint16_t>(p.points.size()));
  for (uint16_t point : p.points) U16(out, point);
  if (p.details.empty()) {
    U16(out, static_cast<uint16_t>(p.surface));
    return;
  }
  // The negative sign tells a reader that a detail count and the detail polygons follow: surface 1
  // becomes FF FF. Surface 0 has no negative, hence the numbering from 1. Details recurse, so they
  // may hold details of their own.
  U16(out, static_cast<uint16_t>(-p.surface));
  U16(out, static_cast<uint16_t>(p.details.size()));
  for (const LwoPolygon& detail : p.details) Polygon(out, detail);
}

}  // namespace

LwoModel MakeLwoCube() {
  LwoModel model;
  model.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  model.surfaces = {{"Default", std::array<uint8_t, 3>{200, 100, 50}}};
  const uint16_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  for (const auto& q : quads) model.polygons.push_back({{q[0], q[1], q[2], q[3]}, 1, {}});
  return model;
}

std::vector<uint8_t> LwoChunk(std::string_view id, std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  Id(out, id);
  U32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad byte is left out of the length written above: 5 data bytes give length 5 but a chunk
  // of 4 + 4 + 5 + 1 = 14 bytes.
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

std::vector<uint8_t> LwoForm(std::string_view type, const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> body;
  Id(body, type);
  for (const auto& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  std::vector<uint8_t> out;
  Id(out, "FORM");
  // Counts the form type and the chunks with their padding, but not the eight bytes of "FORM" and
  // this size. With no chunks it is 4.
  U32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> LwoPointData(const std::vector<std::array<float, 3>>& points) {
  std::vector<uint8_t> out;
  for (const auto& p : points) {
    for (float c : p) {
      // The float's bit pattern is copied to an integer so that the shifts in U32 fix the byte
      // order on every host: 1.0f is written 3F 80 00 00.
      uint32_t bits = 0;
      std::memcpy(&bits, &c, sizeof bits);
      U32(out, bits);
    }
  }
  return out;
}

std::vector<uint8_t> LwoPolygonData(const std::vector<LwoPolygon>& polygons) {
  std::vector<uint8_t> out;
  for (const LwoPolygon& p : polygons) Polygon(out, p);
  return out;
}

std::vector<uint8_t> LwoLayerData(uint16_t number, const std::string& name) {
  std::vector<uint8_t> out;
  U16(out, number);
  U16(out, 0);
  PaddedName(out, name);
  return out;
}

std::vector<uint8_t> LwoSurfaceData(const LwoSurface& surface) {
  std::vector<uint8_t> out;
  PaddedName(out, surface.name);
  // A sub-chunk before the colour, as the modeller writes them, so the walk has to skip one.
  Id(out, "FLAG");
  // Sub-chunk lengths are 16 bits wide, unlike the 32-bit ones of LwoChunk, which is why these are
  // written by hand.
  U16(out, 2);
  U16(out, 0);
  if (surface.colour) {
    Id(out, "COLR");
    // Three colour bytes and the zero after them.
    U16(out, 4);
    for (uint8_t c : *surface.colour) out.push_back(c);
    out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> WriteLwo(const LwoModel& model) {
  std::vector<std::vector<uint8_t>> chunks;
  if (model.writeSurfaceNames) {
    std::vector<uint8_t> names;
    for (const LwoSurface& s : model.surfaces) PaddedName(names, s.name);
    chunks.push_back(LwoChunk("SRFS", names));
  }
  if (model.layered) chunks.push_back(LwoChunk("LAYR", LwoLayerData(1, "first")));
  if (model.writePoints) chunks.push_back(LwoChunk("PNTS", LwoPointData(model.points)));
  if (model.writePolygons) chunks.push_back(LwoChunk("POLS", LwoPolygonData(model.polygons)));
  for (size_t i = 0; i < model.moreLayers.size(); ++i) {
    const LwoLayer& layer = model.moreLayers[i];
    if (model.layered) {
      // The first layer is number 1, so moreLayers[0] becomes layer 2. Without layered, the
      // further points and polygons still follow, just with no LAYR between them.
      chunks.push_back(LwoChunk("LAYR", LwoLayerData(static_cast<uint16_t>(i + 2), "layer")));
    }
    chunks.push_back(LwoChunk("PNTS", LwoPointData(layer.points)));
    chunks.push_back(LwoChunk("POLS", LwoPolygonData(layer.polygons)));
  }
  for (const LwoSurface& s : model.surfaces) chunks.push_back(LwoChunk("SURF", LwoSurfaceData(s)));
  return LwoForm(model.formType, chunks);
}

}  // namespace kq::testing
