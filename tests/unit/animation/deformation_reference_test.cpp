// The deformation loops against a plain, literal implementation of two-bone skinning and the
// normal recompute: every output must be bit-for-bit the same as the plain form gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/step_animations.h"
#include "base/matrix_math.h"
#include "player_model_fixture.h"
#include "scene/bone_binding.h"

namespace kq {
namespace {

using testing::BoneSetup;
using testing::Key;

// The plain form: one vertex at a time through TransformPoint.
Vec3 ReferenceSkin(const Vec3& p, VertexSkin& skin, int boneCount, const SlotResources& resources) {
  // The corrected index is written back through the reference, so callers hand in a copy of a skin
  // they want kept.
  if (skin.bone1 >= boneCount) skin.bone1 = 0;
  if (skin.bone2 >= boneCount) skin.bone2 = 0;
  auto result = [&](int bone) {
    const Vec3 pivot = TransformPoint(Vec3{}, resources.restMatrices[bone]);
    return TransformPoint({p.x - pivot.x, p.y - pivot.y, p.z - pivot.z}, resources.poseMatrices[bone]);
  };
  const float w = skin.weight;
  // NaN fails both comparisons and then the test for 1, so it ends up with bone 2, as do 0, 1.5
  // and -0.5.
  if (w > 0.0f && w < 1.0f) {
    const Vec3 q1 = result(skin.bone1);
    const Vec3 q2 = result(skin.bone2);
    // The blend has to keep this form: w x q1 + (1 - w) x q2 is equal on paper but rounds
    // differently, and the results are compared byte for byte.
    return {q1.x + (1.0f - w) * (q2.x - q1.x), q1.y + (1.0f - w) * (q2.y - q1.y),
            q1.z + (1.0f - w) * (q2.z - q1.z)};
  }
  return result(w == 1.0f ? skin.bone1 : skin.bone2);
}

struct ReferenceFrame {
  std::vector<Vec3> positions;
  std::vector<Vec3> vertexNormals;
  std::vector<Vec3> faceNormals;
};

// Skins the vertices whose flag is set (all without flags) and recomputes the normals from the
// faces whose flag is set; faces that do not take part keep their normal.
ReferenceFrame Reference(const ModelRecord& source, const SlotResources& resources,
                         const RecordArray<Vec3>& positions, const std::vector<uint8_t>* vertexFlags,
                         const std::vector<uint8_t>* faceFlags) {
  // A copy, because ReferenceSkin corrects indices and the face loop stores normals, while the
  // source must stay as it was.
  ModelRecord record = source;
  ReferenceFrame frame;
  frame.positions.assign(positions.begin(), positions.end());
  for (size_t v = 0; v < record.vertexCount; ++v) {
    if (vertexFlags == nullptr || (*vertexFlags)[v] != 0) {
      frame.positions[v] = ReferenceSkin(record.positions[v], record.skin[v], record.boneCount, resources);
    }
  }
  frame.vertexNormals.assign(record.vertexCount, Vec3{});
  std::vector<int> counts(record.vertexCount, 0);
  for (size_t f = 0; f < record.faces.size(); ++f) {
    Face& face = record.faces[f];
    // Corner indices are not checked here, so the faces that take part must name only existing
    // vertices.
    if (face.used != 1 || face.cornerCount < 3 || (faceFlags != nullptr && (*faceFlags)[f] == 0)) continue;
    const Vec3& p0 = frame.positions[face.corners[0].vertex];
    const Vec3& p1 = frame.positions[face.corners[1].vertex];
    const Vec3& p2 = frame.positions[face.corners[2].vertex];
    const Vec3 a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    // The second edge runs from corner 1 to corner 2, not from corner 0; the choice affects
    // rounding and so the exact bits.
    const Vec3 b{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    face.normal = length > 0.0f ? Vec3{n.x / length, n.y / length, n.z / length} : Vec3{};
    for (int c = 0; c < face.cornerCount; ++c) {
      Vec3& sum = frame.vertexNormals[face.corners[c].vertex];
      // Float sums depend on their order, so contributions must be added in face order.
      sum = {sum.x + face.normal.x, sum.y + face.normal.y, sum.z + face.normal.z};
      counts[face.corners[c].vertex] += 1;
    }
  }
  for (size_t v = 0; v < record.vertexCount; ++v) {
    // A vertex with one face keeps that normal as it is, and one with none stays zero. The average
    // is a division by the count and is not brought back to unit length.
    if (counts[v] < 2) continue;
    const float d = static_cast<float>(counts[v]);
    Vec3& sum = frame.vertexNormals[v];
    sum = {sum.x / d, sum.y / d, sum.z / d};
  }
  for (const Face& face : record.faces) frame.faceNormals.push_back(face.normal);
  return frame;
}

template <class A, class B>
bool SameBytes(const A& a, const B& b) {
  // Comparing bytes is stricter than comparing values: it tells 0 from -0, and it accepts equal
  // NaN patterns. Both containers must hold Vec3, since the length is computed from that.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}

std::vector<Vec3> FaceNormals(const ModelRecord& record) {
  std::vector<Vec3> out;
  for (const Face& face : record.faces) out.push_back(face.normal);
  return out;
}

class DeformationReference : public testing::PlayerModelFixture {
 protected:
  // A bent, scaled and twisted mesh: a 12 x 8 grid of shared vertices in quads and triangles,
  // bound to a chain of keyed bones with every kind of weight, including damaged bone indices.
  void BuildMesh() {
    uint32_t seed = 12345;
    auto random = [&seed](float lo, float hi) {
      // The top 24 bits of the state fit a float exactly, so the fraction runs from 0 up to but
      // not including 1, and the fixed seed gives the same mesh on each run.
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    constexpr int W = 13;
    constexpr int H = 9;
    std::vector<Vec3> positions;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) positions.push_back({x + random(-0.3f, 0.3f), y * 1.3f, random(-1, 1)});
    }
    positions.push_back({0, 0, 0});  // a vertex no face uses
    SetVertices(positions);
    for (int y = 0; y + 1 < H; ++y) {
      for (int x = 0; x + 1 < W; ++x) {
        const int v = y * W + x;
        // A third of the cells become two triangles and the rest quads spread over groups 0 to 2.
        // The quads are wound the other way round, so shared vertices sum normals that partly
        // cancel.
        if ((x + y) % 3 == 0) {
          AddFace({v, v + 1, v + W + 1});
          AddFace({v, v + W + 1, v + W});
        } else {
          AddFace({v, v + W, v + W + 1, v + 1}, (x / 4) % 3);
        }
      }
    }
    AddFace({0, 1, 2});           // on one line at rest, bent apart by two bones
    AddFace({3, 3, 3});           // zero area
    AddFace({4, 5});              // too few corners
    AddFace({6, 7, 8}).used = 2;  // deleted
    // Set after the jittered grid so that vertices 0, 1 and 2 are exactly in line; the extra face
    // over them has no area until the bones bend it.
    record->positions[0] = {0, 0, 0};
    record->positions[1] = {1, 0, 0};
    record->positions[2] = {2, 0, 0};
    const float weights[] = {1.0f,   0.0f, 0.3f, 0.75f, 1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                             0.999f, 0.5f, 1e-6f};
    const int boneCount = 7;
    for (size_t v = 0; v < positions.size(); ++v) {
      const int x = static_cast<int>(v % W);
      // Columns 0 to 12 map to bones 1 to 6; column 12, for example, gives 12 x 6 / 13 = 5, plus
      // 1. Bone 6 has no successor and pairs with the root.
      const int bone = 1 + x * (boneCount - 1) / W;
      Bind(static_cast<int>(v), bone, bone + 1 < boneCount ? bone + 1 : 0, weights[v % 10]);
    }
    Bind(20, 9, 1, 0.5f);     // bone 1 index past the count
    Bind(21, 2, 300, 0.25f);  // bone 2 index past the count
    SetBones({{0, {}},
              {0, {1, 0, 0}},
              {1, {2, 0.5f, 0}},
              {2, {2, 0, 0}},
              {3, {2, 0, 0.5f}},
              {4, {2, 0, 0}},
              {5, {2, 0, 0}}});
    for (int b = 1; b < boneCount; ++b) {
      const float turn = 0.1f * b;
      SetKeys(b, {Key(0, {0, 0, 0}, {0, 0, std::sin(turn), std::cos(turn)}),
                  Key(10, {0.1f * b, 0.3f, 0}, {std::sin(turn) * 0.5f, 0.2f, 0, 1}, {1.1f, 0.9f, 1}),
                  Key(25, {0, -0.2f, 0.1f}, {0, 0, -std::sin(turn), std::cos(turn)}, {0.95f, 1.2f, 1.05f})});
    }
    // Longer than the number of steps a test here takes, so the motion does not wrap back to frame
    // 0 while frames are compared.
    record->motions[0].frameCount = 40;
    record->animated = 1;
  }

  void Step() {
    app->frame.stepsRemaining = 0;
    StepAnimations(*app);
  }
};

TEST_F(DeformationReference, DrawMode0MatchesThePlainFormBitForBit) {
  BuildMesh();
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Taken before the step, which corrects the bone indices and overwrites the normals; the
    // matrices are read afterwards, when they hold this frame's pose.
    const ModelRecord before = *record;
    Step();
    ASSERT_NE(0, record->currentFrame);
    const ReferenceFrame expected = Reference(before, *resources, before.deformedPositions, nullptr, nullptr);
    EXPECT_TRUE(SameBytes(expected.positions, record->deformedPositions));
    EXPECT_TRUE(SameBytes(expected.vertexNormals, record->vertexNormals));
    EXPECT_TRUE(SameBytes(expected.faceNormals, FaceNormals(*record)));
  }
  // The plain form worked on copies, so these zeros were stored by the step itself.
  EXPECT_EQ(0, record->skin[20].bone1);
  EXPECT_EQ(0, record->skin[21].bone2);
}

TEST_F(DeformationReference, DrawMode3MatchesThePlainFormOnItsCpuSet) {
  BuildMesh();
  app->skinningLevel = 6;
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();
  const BonePairBatches* batches = resources->buffers.bonePairBatches.get();
  ASSERT_NE(nullptr, batches);
  int cpuVertices = 0;
  for (uint8_t flag : batches->cpuVertexFlags) cpuVertices += flag;
  // Both bounds matter: without vertices on each side, the checks below would not show that the
  // flags split the work.
  ASSERT_GT(cpuVertices, 10);
  ASSERT_LT(cpuVertices, static_cast<int>(record->vertexCount));
  for (int lighting = 1; lighting >= 0; --lighting) {
    record->lightingEnabled = lighting;
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE("step " + std::to_string(step) + ", lighting " + std::to_string(lighting));
      const ModelRecord before = *record;
      Step();
      // The earlier deformed positions serve as the base, since vertices left to the device must
      // keep them.
      const ReferenceFrame expected = Reference(before, *resources, before.deformedPositions,
                                                &batches->cpuVertexFlags, &batches->cpuFaceFlags);
      EXPECT_TRUE(SameBytes(expected.positions, record->deformedPositions));
      if (lighting == 1) {
        EXPECT_TRUE(SameBytes(expected.vertexNormals, record->vertexNormals));
        EXPECT_TRUE(SameBytes(expected.faceNormals, FaceNormals(*record)));
      } else {
        EXPECT_TRUE(SameBytes(before.vertexNormals, record->vertexNormals));
      }
    }
  }
}

TEST_F(DeformationReference, DrawMode2MeshPositionsMatchThePlainForm) {
  BuildMesh();
  app->skinningLevel = 6;
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 2));
  Step();
  const SharedVertexMesh* mesh = resources->buffers.sharedMesh.get();
  ASSERT_NE(nullptr, mesh);
  for (int step = 0; step < 4; ++step) {
    Step();
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
      VertexSkin skin{mesh->skins[i].bone1, mesh->skins[i].bone2, mesh->skins[i].weight, 0};
      const Vec3 expected = ReferenceSkin(mesh->positions[i], skin, record->boneCount, *resources);
      ASSERT_EQ(0, std::memcmp(&expected, &mesh->deformedPositions[i], sizeof(Vec3))) << "mesh vertex " << i;
      // The array handed to the device must hold the same bytes as the mesh's own positions.
      ASSERT_EQ(0, std::memcmp(&expected, &Buffers().cpuVertexBuffers[0][i].position, sizeof(Vec3)));
    }
  }
}

}  // namespace
}  // namespace kq
