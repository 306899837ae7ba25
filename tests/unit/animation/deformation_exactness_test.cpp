// The whole-model deformation gives, bit for bit, what skinning each vertex alone and summing each
// face's normal one after the other gives, over bone pairs that change inside a block of vertices,
// damaged indices, weights at and beyond the limits and poses that overflow.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "animation/bone_deformation.h"
#include "animation/model_buffer_build.h"
#include "formats/model_record.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

constexpr int BONE_COUNT = 6;
constexpr float INF = std::numeric_limits<float>::infinity();

bool SameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

struct Subject {
  std::unique_ptr<ModelRecord> record = CreateModelRecord(RecordMode::Plain);
  std::unique_ptr<SlotResources> resources = std::make_unique<SlotResources>();
};

// Poses with fractions that round, a mirror that turns zeros negative and an overflowing bone.
void SetPoses(SlotResources& resources) {
  for (int b = 0; b < MAX_BONES; ++b) {
    Matrix4& m = resources.poseMatrices[b];
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m.m[r][c] = 0.1f * static_cast<float>((b * 7 + r * 3 + c * 5) % 11) - 0.37f;
    }
    resources.restMatrices[b] = {};
    for (int d = 0; d < 4; ++d) resources.restMatrices[b].m[d][d] = 1.0f;
    resources.restMatrices[b].m[3][0] = 0.3f * static_cast<float>(b);
    resources.restMatrices[b].m[3][1] = -0.7f * static_cast<float>(b % 3);
    resources.restMatrices[b].m[3][2] = 1.1f;
  }
  Matrix4& mirror = resources.poseMatrices[3];
  mirror = {};
  mirror.m[0][0] = -1.0f;
  mirror.m[1][1] = -1.0f;
  mirror.m[2][2] = -1.0f;
  mirror.m[3][0] = -0.0f;
  resources.poseMatrices[4].m[1][2] = INF;
}

// Blocks of four vertices of one bone pair, blocks where one vertex differs, out-of-range pairs
// and a tail of three; weights cover blending, exactly 1, 0, beyond 1, negative zero and NaN.
void SetSkins(ModelRecord& r, int vertices) {
  const float weights[] = {0.3f, 1.0f, 0.0f, 1.5f, NAN, -0.5f, 0.75f, -0.0f, 1e-30f, 0.9999999f, 1.0f, 0.5f, 0.5f};
  const uint16_t pairs[][2] = {{1, 2}, {3, 4}, {4, 3}, {7, 2}, {2, 900}, {5, 5}, {0, 1}, {3, 0}};
  for (int v = 0; v < vertices; ++v) {
    const int block = v / 4;
    const uint16_t* pair = pairs[block % 8];
    // Every third block has one vertex with another pair.
    if (block % 3 == 2 && v % 4 == 1) pair = pairs[(block + 3) % 8];
    r.skin[v].bone1 = pair[0];
    r.skin[v].bone2 = pair[1];
    r.skin[v].weight = weights[(v * 5) % 13];
  }
}

void BuildSubject(Subject& s, int vertices) {
  ModelRecord& r = *s.record;
  r.vertexCount = static_cast<uint16_t>(vertices);
  r.positions.resize(vertices);
  r.skin.resize(vertices);
  for (int v = 0; v < vertices; ++v) {
    const float f = static_cast<float>(v);
    r.positions[v] = {v % 9 == 0 ? -0.0f : 0.37f * f - 11.0f, std::sin(f) * 3.0f, v % 7 == 0 ? 0.0f : 1.0f / (f + 0.5f)};
  }
  SetSkins(r, vertices);
  r.boneCount = BONE_COUNT;
  // Triangles and quads sharing vertices, a zero-area face, faces that do not take part.
  for (int v = 0; v + 3 < vertices; v += 2) {
    Face face;
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(v % 6 == 0 ? 4 : 3);
    for (int c = 0; c < 4; ++c) face.corners[c].vertex = static_cast<uint16_t>(v + c);
    if (v == 10) face.corners[2].vertex = face.corners[1].vertex = 10;
    if (v == 20) face.used = 0;
    if (v == 24) face.cornerCount = 2;
    if (v == 30) face.corners[3].vertex = 60000;
    if (v == 42) face.corners[3].vertex = face.corners[0].vertex;  // one vertex named twice
    r.faces.push_back(face);
  }
  r.faceCount = static_cast<int32_t>(r.faces.size());
  r.groupCount = 1;
  SetPoses(*s.resources);
  EnsureDeformArrays(r);
}

template <class Points>
std::vector<Vec3> SkinnedOneByOne(const Points& points, std::vector<VertexSkin> skins, const SkinningBones& bones) {
  std::vector<Vec3> out;
  for (size_t v = 0; v < points.size(); ++v)
    out.push_back(SkinVertex(points[v], skins[v].bone1, skins[v].bone2, skins[v].weight, bones));
  return out;
}

// Face normals and their per-vertex sums in face order, averaged where two or more faces meet.
struct NormalsOneByOne {
  std::vector<Vec3> faceNormals;
  std::vector<Vec3> vertexNormals;
};

NormalsOneByOne NormalsOf(const ModelRecord& r) {
  NormalsOneByOne out;
  const size_t vertices = r.vertexCount;
  std::vector<Vec3> sums(vertices);
  std::vector<int> counts(vertices);
  for (const Face& face : r.faces) {
    bool takesPart = face.used == 1 && face.cornerCount >= 3;
    for (int c = 0; takesPart && c < face.cornerCount; ++c) takesPart = face.corners[c].vertex < vertices;
    if (!takesPart) {
      out.faceNormals.push_back(face.normal);
      continue;
    }
    const Vec3& p0 = r.deformedPositions[face.corners[0].vertex];
    const Vec3& p1 = r.deformedPositions[face.corners[1].vertex];
    const Vec3& p2 = r.deformedPositions[face.corners[2].vertex];
    const Vec3 a{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vec3 b{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = length > 0.0f ? Vec3{n.x / length, n.y / length, n.z / length} : Vec3{};
    out.faceNormals.push_back(n);
    for (int c = 0; c < face.cornerCount; ++c) {
      Vec3& sum = sums[face.corners[c].vertex];
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      counts[face.corners[c].vertex] += 1;
    }
  }
  for (size_t v = 0; v < vertices; ++v) {
    const float d = static_cast<float>(counts[v]);
    if (counts[v] >= 2) sums[v] = {sums[v].x / d, sums[v].y / d, sums[v].z / d};
  }
  out.vertexNormals = sums;
  return out;
}

// Vertex counts that end on a whole block, one short of it and a few past it, and one large enough
// to be split over the workers.
class DeformationExactness : public ::testing::TestWithParam<int> {};

TEST_P(DeformationExactness, DrawMode0MatchesTheVertexByVertexDefinition) {
  Subject s;
  BuildSubject(s, GetParam());
  ModelRecord& r = *s.record;
  r.drawMode = 0;
  const SkinningBones bones = SkinningBonesOf(r, *s.resources);
  const std::vector<Vec3> expected = SkinnedOneByOne(r.positions, {r.skin.begin(), r.skin.end()}, bones);
  DeformModel(r, *s.resources);
  for (size_t v = 0; v < expected.size(); ++v) {
    EXPECT_TRUE(SameBits(expected[v], r.deformedPositions[v])) << "vertex " << v;
    EXPECT_LT(r.skin[v].bone1, BONE_COUNT);
    EXPECT_LT(r.skin[v].bone2, BONE_COUNT);
  }
  const NormalsOneByOne normals = NormalsOf(r);
  for (size_t f = 0; f < r.faces.size(); ++f)
    EXPECT_TRUE(SameBits(normals.faceNormals[f], r.faces[f].normal)) << "face " << f;
  for (size_t v = 0; v < expected.size(); ++v)
    EXPECT_TRUE(SameBits(normals.vertexNormals[v], r.vertexNormals[v])) << "vertex normal " << v;
}

TEST_P(DeformationExactness, DrawMode2MatchesTheVertexByVertexDefinition) {
  Subject s;
  BuildSubject(s, GetParam());
  ModelRecord& r = *s.record;
  r.uvCount = r.vertexCount;
  r.uvs.resize(r.vertexCount);
  r.drawMode = 2;
  r.drawModeChanged = 1;
  RebuildModelBuffers(r, s.resources->buffers);
  const SharedVertexMesh* mesh = s.resources->buffers.sharedMesh.get();
  ASSERT_NE(nullptr, mesh);
  ASSERT_GE(mesh->vertexCount, 4);
  std::vector<VertexSkin> skins;
  for (const MeshSkin& skin : mesh->skins) skins.push_back({skin.bone1, skin.bone2, skin.weight, 0});
  const SkinningBones bones = SkinningBonesOf(r, *s.resources);
  const std::vector<Vec3> expected = SkinnedOneByOne(mesh->positions, skins, bones);
  DeformModel(r, *s.resources);
  ASSERT_EQ(expected.size(), mesh->deformedPositions.size());
  for (size_t v = 0; v < expected.size(); ++v)
    EXPECT_TRUE(SameBits(expected[v], mesh->deformedPositions[v])) << "vertex " << v;
}

INSTANTIATE_TEST_SUITE_P(VertexCounts, DeformationExactness, ::testing::Values(4, 103, 160, 257, 20011));

// drawMode 0 on the subject checked against the vertex-by-vertex definition, bit for bit.
void ExpectDrawMode0MatchesOneByOne(Subject& s, const char* when) {
  ModelRecord& r = *s.record;
  r.drawMode = 0;
  const SkinningBones bones = SkinningBonesOf(r, *s.resources);
  const std::vector<Vec3> expected = SkinnedOneByOne(r.positions, {r.skin.begin(), r.skin.end()}, bones);
  DeformModel(r, *s.resources);
  for (size_t v = 0; v < expected.size(); ++v)
    ASSERT_TRUE(SameBits(expected[v], r.deformedPositions[v])) << when << ", vertex " << v;
  const NormalsOneByOne normals = NormalsOf(r);
  for (size_t f = 0; f < r.faces.size(); ++f)
    ASSERT_TRUE(SameBits(normals.faceNormals[f], r.faces[f].normal)) << when << ", face " << f;
  for (size_t v = 0; v < expected.size(); ++v)
    ASSERT_TRUE(SameBits(normals.vertexNormals[v], r.vertexNormals[v])) << when << ", vertex normal " << v;
}

// Faces that each name vertices of their own, in vertex order, as a model of separate quads has
// them: each part of the faces then keeps to a range of the vertices. Some vertices belong to no
// face, one face names a vertex twice, one has no area and some do not take part.
void BuildSeparateFaces(Subject& s, int vertices) {
  BuildSubject(s, vertices);
  ModelRecord& r = *s.record;
  r.faces.clear();
  for (int v = 0; v + 4 <= vertices; v += 4) {
    if (v % 40 == 8) continue;  // four vertices of no face
    Face face;
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(v % 12 == 0 ? 3 : 4);
    for (int c = 0; c < 4; ++c) face.corners[c].vertex = static_cast<uint16_t>(v + c);
    if (v == 400) face.corners[3].vertex = face.corners[1].vertex;
    if (v == 804) face.corners[2].vertex = face.corners[1].vertex = face.corners[0].vertex;
    if (v == 1200) face.used = 0;
    if (v == 1604) face.corners[2].vertex = 60000;  // names no vertex: takes no part
    r.faces.push_back(face);
  }
  r.faceCount = static_cast<int32_t>(r.faces.size());
}

// Such a model, deformed again with the same faces and after a face was changed to name a vertex
// far off, which the parts find only while they work; then once more with the faces as they are.
TEST(DeformationExactness, SeparateFacesMatchTheDefinitionAlsoAfterAFaceCrossesThem) {
  for (const int vertices : {4000, 20000, 40000}) {
    SCOPED_TRACE(vertices);
    Subject s;
    BuildSeparateFaces(s, vertices);
    ModelRecord& r = *s.record;
    ExpectDrawMode0MatchesOneByOne(s, "first call");
    ExpectDrawMode0MatchesOneByOne(s, "same faces again");
    const uint16_t kept = r.faces[r.faces.size() - 3].corners[1].vertex;
    r.faces[r.faces.size() - 3].corners[1].vertex = 5;
    r.faces[r.faces.size() / 2].corners[0].vertex = static_cast<uint16_t>(vertices - 1);
    ExpectDrawMode0MatchesOneByOne(s, "faces crossing the parts");
    ExpectDrawMode0MatchesOneByOne(s, "crossing faces again");
    r.faces[r.faces.size() - 3].corners[1].vertex = kept;
    ExpectDrawMode0MatchesOneByOne(s, "one crossing face left");
  }
}

}  // namespace
}  // namespace kq
