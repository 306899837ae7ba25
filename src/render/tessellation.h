// Curved-surface drawing of smooth groups: each triangle becomes a cubic Bezier patch built from its
// corner positions and normals (PN triangle), sampled on a fixed grid and drawn as small triangles.
#pragma once

#include "display/device_types.h"

namespace kq {

class GraphicsDevice;

// Each patch edge is cut into TESSELLATION_LEVEL + 1 segments.
inline constexpr int TESSELLATION_LEVEL = 4;
inline constexpr int TESSELLATION_SAMPLES = (TESSELLATION_LEVEL + 2) * (TESSELLATION_LEVEL + 3) / 2;  // 21
inline constexpr int TESSELLATION_TRIANGLES = (TESSELLATION_LEVEL + 1) * (TESSELLATION_LEVEL + 1);    // 25
inline constexpr int BEZIER_CONTROL_POINTS = 10;

// The sample grid of a patch: barycentric (u, v) per sample (w = 1 - u - v; u weighs corner 1, v
// corner 2), the cubic Bernstein weights of each sample, and the sub-triangles as sample triples
// wound like the input triangle. Control points are ordered P0, P1, P2, b210, b120, b021, b012,
// b102, b201, b111.
struct TessellationTables {
  float u[TESSELLATION_SAMPLES] = {};
  float v[TESSELLATION_SAMPLES] = {};
  float weights[TESSELLATION_SAMPLES][BEZIER_CONTROL_POINTS] = {};
  int cornerOf[TESSELLATION_SAMPLES] = {};  // the input corner a sample coincides with, or -1
  int triangles[TESSELLATION_TRIANGLES][3] = {};
};

// Fills the tables; done once when the drawing state is made.
void BuildTessellationTables(TessellationTables& tables);

// The vertices of one curved patch: TESSELLATION_TRIANGLES triangles of three vertices each.
void BuildCurvedPatch(const TessellationTables& tables, const StagingVertex& a, const StagingVertex& b,
                      const StagingVertex& c, StagingVertex (&out)[TESSELLATION_TRIANGLES * 3]);

// Draws one curved patch, each sub-triangle as its own draw of one triangle.
void TessellateCurvedTriangle(GraphicsDevice& device, const TessellationTables& tables,
                              const StagingVertex& a, const StagingVertex& b, const StagingVertex& c);

}  // namespace kq
