// Builds MX model files: the 32-byte header with the three block sizes, block A of 60-byte records,
// block B of 168-byte quadrilaterals and block C of 16-byte material names. The block sizes in the
// header can be set by hand for damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kq::testing {

struct MxQuadData {
  std::array<std::array<float, 3>, 4> vertices = {};
  std::array<std::array<float, 3>, 4> normals = {};
  std::array<std::array<float, 2>, 4> texels = {};
  uint32_t colour = 0x00FFFFFF;  // 0x00RRGGBB
  int16_t texture = 0;
  int16_t group = 0;
};

struct MxModel {
  size_t blockARecords = 1;  // zero-filled, not read by the player
  std::vector<MxQuadData> quads;
  std::vector<std::string> names;  // each written into 16 bytes, cut there, NUL-padded
  // Written instead of the real block sizes when set.
  std::optional<uint32_t> sizeA;
  std::optional<uint32_t> sizeB;
  std::optional<uint32_t> sizeC;
};

// A quadrilateral over (0,0,0), (1,0,0), (1,1,0), (0,1,0), texels (0,0), (64,0), (64,64), (0,64).
MxQuadData MakeMxQuad(int16_t texture = 0, int16_t group = 0);

std::vector<uint8_t> WriteMx(const MxModel& model);

}  // namespace kq::testing
