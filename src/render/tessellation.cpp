// PN-triangle patches: edge control points pulled into each corner's tangent plane, a centre point
// from their mean, then the cubic evaluated on the fixed sample grid.
#include "render/tessellation.h"

#include <cstdint>

#include "display/graphics_device.h"

namespace kq {
namespace {

// Turns one triangle with corner normals into 25 small ones lying on a cubic surface. The grid
// positions, blend weights and triangle lists are the same for every patch, so they are computed
// once into tables that must be filled before a patch is built. Building then costs ten control
// points and a weighted sum per sample, after which the 21 shared samples are spelled out as 75
// list vertices and drawn three at a time.
constexpr int SEGMENTS = TESSELLATION_LEVEL + 1;
constexpr float ONE_THIRD = 0.33333334f;

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The control point of edge i -> j near corner i: Pi + ((Pj - Pi) - ((Pj - Pi) . Ni) Ni) / 3.
Vec3 EdgeControlPoint(const Vec3& pi, const Vec3& ni, const Vec3& pj) {
  // Removing the part of the edge along Ni leaves its projection on the tangent plane, which needs
  // Ni at unit length. With Pi at the origin, Pj = (3, 0, 3) and Ni = (0, 0, 1), w is 3, the
  // projection (3, 0, 0) and the result (1, 0, 0).
  const Vec3 edge = Sub(pj, pi);
  const float w = Dot(edge, ni);
  return Add(pi, Scale(Sub(edge, Scale(ni, w)), ONE_THIRD));
}

// Index of grid point (i, j): rows of constant j, i running fastest.
int SampleIndex(int i, int j) {
  // Rows shrink by one as j grows: 6, 5, 4, 3, 2, 1 samples. Point (1, 2) is therefore 6 + 5 + 1 =
  // 12.
  int index = 0;
  for (int row = 0; row < j; ++row) index += SEGMENTS + 1 - row;
  return index + i;
}

// The four packed diffuse channels as floats: R, G, B, A.
void DiffuseChannels(uint32_t argb, float (&out)[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFFu);
  out[1] = static_cast<float>((argb >> 8) & 0xFFu);
  out[2] = static_cast<float>(argb & 0xFFu);
  out[3] = static_cast<float>((argb >> 24) & 0xFFu);
}

// Truncates toward zero, so 127.9 gives 127; the mask keeps the low byte and does not clamp.
uint32_t Channel(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu; }

}  // namespace

void BuildTessellationTables(TessellationTables& tables) {
  for (int j = 0; j <= SEGMENTS; ++j) {
    for (int i = 0; i + j <= SEGMENTS; ++i) {
      const int s = SampleIndex(i, j);
      const float u = static_cast<float>(i) / static_cast<float>(SEGMENTS);
      const float v = static_cast<float>(j) / static_cast<float>(SEGMENTS);
      const float w = 1.0f - u - v;
      tables.u[s] = u;
      tables.v[s] = v;
      float* weight = tables.weights[s];
      // The ten weights expand (u + v + w) cubed and so sum to 1, which keeps a patch in place
      // wherever the model stands. At u = v = 0.2 the centre point weighs 6 * 0.2 * 0.2 * 0.6 =
      // 0.144.
      weight[0] = w * w * w;
      weight[1] = u * u * u;
      weight[2] = v * v * v;
      weight[3] = 3.0f * u * w * w;  // b210
      weight[4] = 3.0f * u * u * w;  // b120
      weight[5] = 3.0f * u * u * v;  // b021
      weight[6] = 3.0f * u * v * v;  // b012
      weight[7] = 3.0f * v * v * w;  // b102
      weight[8] = 3.0f * v * w * w;  // b201
      weight[9] = 6.0f * u * v * w;  // b111
      // Tested on the integer grid indices, so rounding in u, v or w cannot make a corner go
      // unrecognised.
      tables.cornerOf[s] = (i == 0 && j == 0) ? 0 : (i == SEGMENTS) ? 1 : (j == SEGMENTS) ? 2 : -1;
    }
  }
  // (0, 0), (1, 0), (0, 1) of the grid map to corners 0, 1, 2, so a cell's triangle listed in that
  // order, and the inverted one listed (1, 0), (1, 1), (0, 1), keep the input winding.
  int t = 0;
  for (int j = 0; j < SEGMENTS; ++j) {
    for (int i = 0; i + j < SEGMENTS; ++i) {
      tables.triangles[t][0] = SampleIndex(i, j);
      tables.triangles[t][1] = SampleIndex(i + 1, j);
      tables.triangles[t][2] = SampleIndex(i, j + 1);
      ++t;
      // Cells along the slanted side have no inverted half, as (i + 1, j + 1) would lie outside
      // the grid. That gives 15 upright and 10 inverted triangles, filling the table exactly.
      if (i + j + 1 < SEGMENTS) {
        tables.triangles[t][0] = SampleIndex(i + 1, j);
        tables.triangles[t][1] = SampleIndex(i + 1, j + 1);
        tables.triangles[t][2] = SampleIndex(i, j + 1);
        ++t;
      }
    }
  }
}

void BuildCurvedPatch(const TessellationTables& tables, const StagingVertex& a, const StagingVertex& b,
                      const StagingVertex& c, StagingVertex (&out)[TESSELLATION_TRIANGLES * 3]) {
  const StagingVertex* corners[3] = {&a, &b, &c};
  const Vec3& p0 = a.position;
  const Vec3& p1 = b.position;
  const Vec3& p2 = c.position;
  Vec3 control[BEZIER_CONTROL_POINTS];
  control[0] = p0;
  control[1] = p1;
  control[2] = p2;
  // Each edge point depends only on the two ends of its edge and the normal at the nearer one, so
  // neighbouring triangles that share both positions and normals curve alike along the common edge
  // and leave no gap.
  control[3] = EdgeControlPoint(p0, a.normal, p1);  // b210
  control[4] = EdgeControlPoint(p1, b.normal, p0);  // b120
  control[5] = EdgeControlPoint(p1, b.normal, p2);  // b021
  control[6] = EdgeControlPoint(p2, c.normal, p1);  // b012
  control[7] = EdgeControlPoint(p2, c.normal, p0);  // b102
  control[8] = EdgeControlPoint(p0, a.normal, p2);  // b201
  Vec3 edgeSum;
  for (int k = 3; k < 9; ++k) edgeSum = Add(edgeSum, control[k]);
  const Vec3 cornerSum = Add(Add(p0, p1), p2);
  // Equals E + (E - V) / 2, with E the mean of the six edge points and V the mean of the corners.
  // On a flat triangle it falls back to V.
  control[9] = Sub(Scale(edgeSum, 0.25f), Scale(cornerSum, 0.16666667f));

  float colors[3][4];
  for (int k = 0; k < 3; ++k) DiffuseChannels(corners[k]->diffuse, colors[k]);
  // The whole patch takes the first corner's specular colour, with the top byte cleared.
  const uint32_t specular = a.specular & 0x00FFFFFFu;

  StagingVertex samples[TESSELLATION_SAMPLES];
  for (int s = 0; s < TESSELLATION_SAMPLES; ++s) {
    StagingVertex& sample = samples[s];
    // Corners are copied rather than evaluated, so they keep their exact input position, normal
    // and colour.
    if (tables.cornerOf[s] >= 0) {
      sample = *corners[tables.cornerOf[s]];
      sample.specular = specular;
      continue;
    }
    const float u = tables.u[s];
    const float v = tables.v[s];
    Vec3 position;
    for (int k = 0; k < BEZIER_CONTROL_POINTS; ++k) {
      position = Add(position, Scale(control[k], tables.weights[s][k]));
    }
    sample.position = position;
    // A linear blend, left at whatever length it comes out with.
    sample.normal = Add(Add(a.normal, Scale(Sub(b.normal, a.normal), u)), Scale(Sub(c.normal, a.normal), v));
    sample.u = a.u + (b.u - a.u) * u + (c.u - a.u) * v;
    sample.v = a.v + (b.v - a.v) * u + (c.v - a.v) * v;
    float channel[4];
    for (int k = 0; k < 4; ++k) {
      // Channel values 0, 100 and 200 at u = 0.2, v = 0.4 give 0 + 20 + 80 = 100.
      channel[k] = colors[0][k] + (colors[1][k] - colors[0][k]) * u + (colors[2][k] - colors[0][k]) * v;
    }
    sample.diffuse = Channel(channel[3]) << 24 | Channel(channel[0]) << 16 | Channel(channel[1]) << 8 |
                     Channel(channel[2]);
    sample.specular = specular;
  }
  for (int t = 0; t < TESSELLATION_TRIANGLES; ++t) {
    // Samples shared between sub-triangles are duplicated here, since the output is a plain list
    // without indices.
    for (int k = 0; k < 3; ++k) out[3 * t + k] = samples[tables.triangles[t][k]];
  }
}

void TessellateCurvedTriangle(GraphicsDevice& device, const TessellationTables& tables,
                              const StagingVertex& a, const StagingVertex& b, const StagingVertex& c) {
  StagingVertex vertices[TESSELLATION_TRIANGLES * 3];
  BuildCurvedPatch(tables, a, b, c, vertices);
  for (int t = 0; t < TESSELLATION_TRIANGLES; ++t) {
    device.SetFVF(FVF_STAGING_VERTEX);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, &vertices[3 * t], sizeof(StagingVertex));
  }
}

}  // namespace kq
