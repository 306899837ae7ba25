// Curved-surface patches: the sample tables, the shape of the patch, the interpolated attributes
// and the draws of a curved group.
#include "render/tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "model_draw_fixture.h"
#include "render/model_drawing.h"
#include "render/staging_buffer.h"

namespace kq {
namespace {

using testing::SameVec3;

// Checks curved patches at three levels: the sample tables alone, the vertices BuildCurvedPatch
// makes from those tables and three corners, and the draws issued for a curved group of a model.
// The Tessellation fixture fills its tables in the constructor, so they are ready before a test
// body builds a patch. A patch is an unindexed list with vertex k of sub-triangle t at 3 * t + k;
// the tests walk it by triangle to check facing and by vertex to check positions and attributes.
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

StagingVertex Corner(Vec3 position, Vec3 normal, uint32_t diffuse = 0xFF808080u, float u = 0, float v = 0) {
  StagingVertex vertex;
  vertex.position = position;
  vertex.normal = normal;
  vertex.diffuse = diffuse;
  // Alpha is 0xFF here so that the attribute test can tell that the patch clears it.
  vertex.specular = 0xFF404040u;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

class Tessellation : public ::testing::Test {
 protected:
  Tessellation() { BuildTessellationTables(tables); }

  // Geometric normal of sub-triangle t of a patch.
  static Vec3 TriangleNormal(const StagingVertex (&patch)[TESSELLATION_TRIANGLES * 3], int t) {
    // Not normalised: the direction follows the winding and the length is twice the area, so
    // callers use only the sign of a dot product with it.
    return Cross(Sub(patch[3 * t + 1].position, patch[3 * t].position),
                 Sub(patch[3 * t + 2].position, patch[3 * t].position));
  }

  TessellationTables tables;
  StagingVertex patch[TESSELLATION_TRIANGLES * 3];
};

TEST_F(Tessellation, TablesCoverTheTriangleOnceWithTheInputWinding) {
  std::set<std::pair<int, int>> grid;
  for (int s = 0; s < TESSELLATION_SAMPLES; ++s) {
    const int i = static_cast<int>(std::lround(tables.u[s] * 5));
    const int j = static_cast<int>(std::lround(tables.v[s] * 5));
    EXPECT_LE(i + j, 5);
    // The set drops repeats, so two samples on one grid point would leave fewer than the 6 * 7 / 2
    // = 21 points with i + j <= 5.
    grid.insert({i, j});
    float sum = 0;
    for (float weight : tables.weights[s]) sum += weight;
    EXPECT_NEAR(1.0f, sum, 1e-6f) << "sample " << s;
  }
  EXPECT_EQ(21u, grid.size());
  std::set<int> used;
  float area = 0;
  for (const auto& triangle : tables.triangles) {
    const float u0 = tables.u[triangle[0]], v0 = tables.v[triangle[0]];
    const float cross = (tables.u[triangle[1]] - u0) * (tables.v[triangle[2]] - v0) -
                        (tables.v[triangle[1]] - v0) * (tables.u[triangle[2]] - u0);
    EXPECT_NEAR(1.0f / 25.0f, cross, 1e-6f);  // same orientation as (0,0), (1,0), (0,1); one cell each
    area += cross / 2;
    used.insert(triangle, triangle + 3);
  }
  // Each cell adds 0.02, so half the unit square is reached only with 25 of them.
  EXPECT_NEAR(0.5f, area, 1e-5f);
  EXPECT_EQ(21u, used.size());
}

TEST_F(Tessellation, NormalsAlongTheFaceNormalGiveAFlatPatch) {
  const Vec3 p0{0, 0, 1}, p1{2, 1, 0}, p2{-1, 3, 2};
  // The edges are (2, 1, -1) and (-1, 3, 1), which gives (4, -1, 7) before it is scaled to unit
  // length.
  Vec3 n = Cross(Sub(p1, p0), Sub(p2, p0));
  const float length = Length(n);
  n = {n.x / length, n.y / length, n.z / length};
  BuildCurvedPatch(tables, Corner(p0, n), Corner(p1, n), Corner(p2, n), patch);
  for (const StagingVertex& vertex : patch) {
    // The dot product is the signed distance from the plane through p0, so zero means the vertex
    // has not left the flat triangle.
    EXPECT_NEAR(0.0f, Dot(Sub(vertex.position, p0), n), 1e-5f);
  }
  for (int t = 0; t < TESSELLATION_TRIANGLES; ++t) EXPECT_GT(Dot(TriangleNormal(patch, t), n), 0.0f) << t;
}

TEST_F(Tessellation, CornersOnASphereBulgeOutward) {
  const Vec3 p[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  BuildCurvedPatch(tables, Corner(p[0], p[0]), Corner(p[1], p[1]), Corner(p[2], p[2]), patch);
  // Comes to (1, 1, 1), pointing away from the sphere's centre at the origin.
  const Vec3 inputNormal = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
  for (int t = 0; t < TESSELLATION_TRIANGLES; ++t) {
    EXPECT_GT(Dot(TriangleNormal(patch, t), inputNormal), 0.0f) << t;
    for (int k = 0; k < 3; ++k) {
      const StagingVertex& vertex = patch[3 * t + k];
      // With the corners on the axes and normals equal to positions, the interpolated normal is
      // the sample's point on the flat triangle.
      const Vec3& flat = vertex.normal;
      const Vec3& w = flat;
      // At a corner the position and the flat point are the same unit vector, so the strict
      // comparison below would fail there.
      if (w.x == 1 || w.y == 1 || w.z == 1) continue;  // a corner
      // The flat point (0.6, 0.4, 0), for example, is about 0.72 from the origin; the curved
      // position has to lie farther out.
      EXPECT_GT(Length(vertex.position), Length(flat)) << t << "/" << k;
    }
  }
}

TEST_F(Tessellation, CornersAreExactAndAttributesInterpolate) {
  const StagingVertex a = Corner({0.1f, 0.2f, 0.3f}, {0, 0.6f, 0.8f}, 0x80FF0000u, 0.25f, 0.5f);
  StagingVertex b = Corner({1.7f, 0.2f, 0.3f}, {0.6f, 0, 0.8f}, 0x80FF0000u, 1, 0);
  StagingVertex c = Corner({0.1f, 1.9f, 0.4f}, {0, 0, 1}, 0x80FF0000u, 0, 1);
  // Three different speculars show that corner 0's is copied, not blended; with equal inputs both
  // would look alike.
  b.specular = 0xFFFFFFFFu;
  c.specular = 0x12345678u;
  BuildCurvedPatch(tables, a, b, c, patch);
  int cornersSeen[3] = {};
  for (const StagingVertex& vertex : patch) {
    EXPECT_EQ(0x80FF0000u, vertex.diffuse);   // one colour everywhere
    EXPECT_EQ(0x00404040u, vertex.specular);  // corner 0's, alpha 0
    for (int k = 0; k < 3; ++k) {
      const StagingVertex& corner = k == 0 ? a : k == 1 ? b : c;
      if (!SameVec3(corner.position, vertex.position)) continue;
      ++cornersSeen[k];
      EXPECT_TRUE(SameVec3(corner.normal, vertex.normal));
      EXPECT_EQ(corner.u, vertex.u);
      EXPECT_EQ(corner.v, vertex.v);
    }
  }
  EXPECT_EQ(1, cornersSeen[0]);  // corner 0 is in one sub-triangle, corners 1 and 2 likewise
  EXPECT_EQ(1, cornersSeen[1]);
  EXPECT_EQ(1, cornersSeen[2]);

  // Colours: corner 1 black, corner 2 white: the channels follow v and u linearly, truncated.
  BuildCurvedPatch(tables, Corner({0, 0, 0}, {0, 0, 1}, 0xFF000000u),
                   Corner({1, 0, 0}, {0, 0, 1}, 0xFF000000u), Corner({0, 1, 0}, {0, 0, 1}, 0xFFFFFFFFu, 0, 1),
                   patch);
  for (const StagingVertex& vertex : patch) {
    // Only corner 2 has a v other than 0, so v is its weight: 0.4 gives 102, or 0xFF666666. The
    // exact products are whole numbers, where a tiny rounding error can change the truncated
    // result, so the vertex's own v is used instead of the nominal fraction.
    const auto expected = static_cast<uint32_t>(static_cast<int>(255.0f * vertex.v));
    EXPECT_EQ(0xFF000000u | expected << 16 | expected << 8 | expected, vertex.diffuse);
  }
}

TEST_F(Tessellation, PatchesSharingAnEdgeMeetWithoutCracks) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0.2f}, c{0, 1, 0.1f}, d{1, 1, 0.5f};
  const Vec3 nb{0.2f, 0.1f, 0.97f}, nc{-0.1f, 0.3f, 0.95f};
  // The uvs mark the shared edge b-c: u + v = 1 on it in both patches.
  const StagingVertex sb = Corner(b, nb, 0xFF808080u, 1, 0);
  const StagingVertex sc = Corner(c, nc, 0xFF808080u, 0, 1);
  StagingVertex first[TESSELLATION_TRIANGLES * 3];
  BuildCurvedPatch(tables, Corner(a, {0, 0, 1}), sb, sc, first);
  // The shared edge is corners 1 to 2 of the first patch but corners 0 to 1 here, and runs the
  // other way, so different samples have to arrive at the same positions.
  BuildCurvedPatch(tables, sc, sb, Corner(d, {0.3f, 0.3f, 0.9f}, 0xFF808080u, 1, 1), patch);
  int matched = 0;
  for (const StagingVertex& x : first) {
    // Leaves out vertices off the shared edge: towards a the sum u + v falls below 1, and towards
    // d it rises above 1.
    if (std::fabs(x.u + x.v - 1) > 1e-6f) continue;
    bool found = false;
    for (const StagingVertex& y : patch) {
      // Neighbouring edge samples are 0.2 apart in u and v, so the tolerance pairs a vertex only
      // with the same point of the edge.
      if (std::fabs(x.u - y.u) < 1e-6f && std::fabs(x.v - y.v) < 1e-6f) {
        EXPECT_LT(Length(Sub(x.position, y.position)), 1e-6f);
        found = true;
      }
    }
    EXPECT_TRUE(found);
    ++matched;
  }
  // Also keeps the test from passing emptily if no vertex got through the edge filter.
  EXPECT_GE(matched, 6);  // all six edge samples, most of them in several sub-triangles
}

class CurvedGroup : public testing::ModelDrawFixture {};

TEST_F(CurvedGroup, EachTriangleIsDrawnAsTwentyFiveSeparateTriangles) {
  ModelRecord& r = NewModel(2);
  // This winding has the face normal (0, 0, -1), the normal given to the expected corners below.
  SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  AddFace(r, {0, 1, 2});
  r.groups[0].displayMode = 5;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const auto draws = UpDraws();
  // Must stop the test on a mismatch, because the loop below indexes draws up to 24.
  ASSERT_EQ(25u, draws.size());
  StagingVertex corners[3];
  for (int k = 0; k < 3; ++k) {
    corners[k] = Corner(r.positions[k], {0, 0, -1}, 0xFFC8C8C8u, r.uvs[k].u, r.uvs[k].v);
  }
  StagingVertex patch[TESSELLATION_TRIANGLES * 3];
  // The expected patch comes from the tables the draw itself uses, so this checks that draw t
  // carries sub-triangle t, not the shape of the surface.
  BuildCurvedPatch(app->modelDrawing->tessellation, corners[0], corners[1], corners[2], patch);
  for (int t = 0; t < 25; ++t) {
    EXPECT_EQ(1, draws[t]->args[0]);
    EXPECT_EQ(FVF_STAGING_VERTEX, draws[t]->state.fvf);
    EXPECT_EQ(SHADE_GOURAUD, draws[t]->state.Get(RenderState::ShadeMode));
    const auto v = draws[t]->VerticesAs<StagingVertex>();
    ASSERT_EQ(3u, v.size());
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameVec3(patch[3 * t + k].position, v[k].position));
  }
}

}  // namespace
}  // namespace kq
