// One small model file for each reader a model slot loads through (X, KQP, MQO, LWO, DXF, ROK, MX),
// made by the writers: for tests that must run every reader.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace kq::testing {

struct ModelFileCase {
  const char* name;
  const char* fileName;
  std::vector<uint8_t> (*make)();
};

inline void PrintTo(const ModelFileCase& model, std::ostream* out) { *out << model.name; }

std::span<const ModelFileCase> ModelFileOfEachReader();

// A ROK file of a triangle and a quad sharing an edge.
std::vector<uint8_t> RokTriangleAndQuadFile();

}  // namespace kq::testing
