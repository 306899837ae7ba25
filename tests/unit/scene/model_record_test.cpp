// Model record defaults in both allocation modes, face and vertex normals, automatic bone binding.
#include "formats/model_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "base/cp932.h"
#include "base/fixed_text.h"
#include "scene/bone_binding.h"
#include "scene/model_normals.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

template <size_t N>
std::string Utf8(const char (&field)[N]) {
  return Cp932ToUtf8(FieldText(field));
}

TEST(ModelRecord, PlainRecordHasHeaderMotionSoundFlagAndPlacementDefaultsOnly) {
  std::unique_ptr<ModelRecord> r = CreateModelRecord(RecordMode::Plain);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->version, 2005000u);
  EXPECT_EQ(Utf8(r->fileName), "新規.KQP");
  EXPECT_EQ(r->boneCount, 2);
  EXPECT_EQ(r->motionCount, 1);
  EXPECT_EQ(r->motions[0].used, 1);
  EXPECT_EQ(Utf8(r->motions[0].name), "モーション名");
  EXPECT_EQ(r->motions[0].frameCount, 60);
  EXPECT_EQ(r->soundCount, 1);
  EXPECT_EQ(Utf8(r->soundNames[0]), "なし");
  EXPECT_EQ(r->fillMode, 2);
  EXPECT_EQ(r->lightingEnabled, 1);
  EXPECT_EQ(r->useVertexColors, 0);
  EXPECT_EQ(r->outlineEnabled, 0);
  EXPECT_EQ(r->outlineWidth, 1.0f);
  EXPECT_EQ(r->inUse, 1);
  for (float c : r->modelColor) EXPECT_EQ(c, 255.0f);
  EXPECT_EQ(r->scale.x, 1.0f);
  EXPECT_EQ(r->scale.y, 1.0f);
  EXPECT_EQ(r->scale.z, 1.0f);
  EXPECT_EQ(r->position.x, 0.0f);
  EXPECT_EQ(r->drawMode, 0);
  EXPECT_EQ(r->currentMotion, 0);
  // Nothing that needs allocation: no arrays, no groups, no bones, no key lists.
  EXPECT_EQ(r->textureCount, 0);
  EXPECT_EQ(r->groupCount, 0);
  EXPECT_TRUE(r->positions.empty());
  EXPECT_TRUE(r->faces.empty());
  EXPECT_TRUE(r->skin.empty());
  EXPECT_EQ(r->groups[0].displayMode, 0);
  EXPECT_EQ(r->groups[0].name[0], '\0');
  EXPECT_EQ(r->bones[0].name[0], '\0');
  EXPECT_TRUE(r->bones[1].keyLists.empty());
  EXPECT_EQ(r->keyListLength, 0);
}

TEST(ModelRecord, FullCapacityRecordAllocatesEveryTableAndDefaultsGroupsAndBones) {
  std::unique_ptr<ModelRecord> r = CreateModelRecord(RecordMode::FullCapacity);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->positions.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->normals.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->colors.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->uvs.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->deformedPositions.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->vertexNormals.size(), size_t{MAX_VERTICES});
  ASSERT_EQ(r->skin.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(r->faces.size(), size_t{MAX_FACES});
  EXPECT_EQ(r->vertexCount, 0);
  EXPECT_EQ(r->faceCount, 0);
  EXPECT_EQ(r->skin[MAX_VERTICES - 1].autoBind, 1);
  EXPECT_EQ(r->skin[0].weight, 0.0f);
  EXPECT_EQ(r->textureCount, 1);
  EXPECT_EQ(r->groupCount, 1);
  EXPECT_EQ(r->boneCount, 2);

  const Group& g = r->groups[5];
  EXPECT_EQ(Utf8(g.name), "グループ 5");
  EXPECT_EQ(g.textureIndex, 0);
  EXPECT_EQ(g.color[0], 200.0f);
  EXPECT_EQ(g.color[2], 200.0f);
  EXPECT_EQ(g.color[3], 255.0f);
  EXPECT_EQ(g.displayMode, 4);
  EXPECT_EQ(g.reservedMode, 4);
  EXPECT_EQ(g.uvTransform[0], 0.0f);
  EXPECT_EQ(g.uvTransform[3], 1.0f);
  EXPECT_EQ(g.specularColor[1], 64);
  EXPECT_EQ(Utf8(r->groups[127].name), "グループ 127");

  EXPECT_EQ(Utf8(r->bones[0].name), "親ボーン");
  EXPECT_EQ(Utf8(r->bones[127].name), "ボーン");
  EXPECT_EQ(r->keyListLength, 100);
  ASSERT_EQ(r->bones[127].keyLists.size(), 100u);
  const MotionKeyList& list = r->bones[127].keyLists[99];
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.capacity, 16);
  ASSERT_EQ(list.keys.size(), 16u);
  EXPECT_EQ(list.keys[15].rotation.w, 1.0f);
  EXPECT_EQ(list.keys[15].scale.y, 1.0f);
  EXPECT_EQ(r->boneRest[64].rotation.w, 1.0f);
  EXPECT_EQ(r->boneRest[64].scale.z, 1.0f);
}

// A record with the positions given, each face listing its corner vertices.
std::unique_ptr<ModelRecord> MeshRecord(std::vector<Vec3> positions,
                                        std::vector<std::vector<uint16_t>> faces) {
  auto r = CreateModelRecord(RecordMode::Plain);
  r->vertexCount = static_cast<uint16_t>(positions.size());
  r->positions.assign(positions.begin(), positions.end());
  r->skin.assign(positions.size(), VertexSkin{});
  r->deformedPositions.assign(positions.size(), Vec3{});
  r->vertexNormals.assign(positions.size(), Vec3{9, 9, 9});
  r->faceCount = static_cast<int32_t>(faces.size());
  for (const auto& corners : faces) {
    Face face;
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(corners.size());
    for (size_t c = 0; c < corners.size(); ++c) face.corners[c].vertex = corners[c];
    r->faces.push_back(face);
  }
  return r;
}

TEST(ModelNormals, FaceNormalComesFromTheFirstThreeCornersOfAQuad) {
  // The fourth corner lies off the plane and must not tilt the normal.
  auto r = MeshRecord({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 5}}, {{0, 1, 2, 3}});
  ComputeNormals(*r);
  EXPECT_FLOAT_EQ(r->faces[0].normal.z, -1.0f);
  EXPECT_FLOAT_EQ(r->faces[0].normal.x, 0.0f);
  // Each vertex of one face keeps the face's unit normal, the fourth corner included.
  EXPECT_FLOAT_EQ(r->vertexNormals[3].z, -1.0f);
}

TEST(ModelNormals, SharedVertexGetsThePlainAverageAndUnusedOrTwoCornerFacesGiveNothing) {
  // Vertex 0 is shared by three faces facing -z, -x and -y; vertex 5 is used by no face.
  auto r = MeshRecord({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {7, 7, 7}},
                      {{0, 1, 2}, {0, 3, 1}, {0, 2, 4}, {0, 1}, {1, 2, 3}});
  r->faces[4].used = 0;
  ComputeNormals(*r);
  EXPECT_FLOAT_EQ(r->faces[0].normal.z, -1.0f);
  EXPECT_FLOAT_EQ(r->faces[1].normal.x, -1.0f);
  EXPECT_FLOAT_EQ(r->faces[2].normal.y, -1.0f);
  // Two corners: no normal, no contribution.
  EXPECT_EQ(r->faces[3].normal.x, 0.0f);
  EXPECT_EQ(r->faces[3].normal.y, 0.0f);
  EXPECT_EQ(r->faces[3].normal.z, 0.0f);
  const Vec3& shared = r->vertexNormals[0];
  EXPECT_FLOAT_EQ(shared.x, -1.0f / 3.0f);
  EXPECT_FLOAT_EQ(shared.y, -1.0f / 3.0f);
  EXPECT_FLOAT_EQ(shared.z, -1.0f / 3.0f);
  // Vertex 1 is in faces 0 and 1 only (face 4 is deleted): average of -z and -x, length below 1.
  EXPECT_FLOAT_EQ(r->vertexNormals[1].x, -0.5f);
  EXPECT_FLOAT_EQ(r->vertexNormals[1].z, -0.5f);
  EXPECT_EQ(r->vertexNormals[5].x, 0.0f);
  EXPECT_EQ(r->vertexNormals[5].y, 0.0f);
  EXPECT_EQ(r->vertexNormals[5].z, 0.0f);
}

TEST(ModelNormals, CornerBeyondThePositionsIsPassedOver) {
  auto r = MeshRecord({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 900}});
  ComputeNormals(*r);
  EXPECT_FLOAT_EQ(r->vertexNormals[0].z, -1.0f);
}

struct BindingFixture {
  BindingFixture() : record(CreateModelRecord(RecordMode::Plain)) {}

  // Bone b with the given parent and rest offset from it.
  void Bone(int b, int parent, Vec3 offset) {
    record->bones[b].parent = parent;
    record->boneRest[b].position = offset;
  }
  void Vertices(std::vector<Vec3> positions, int autoBind = 1) {
    record->vertexCount = static_cast<uint16_t>(positions.size());
    record->positions.assign(positions.begin(), positions.end());
    VertexSkin skin;
    skin.bone1 = 7;
    skin.bone2 = 7;
    skin.weight = 0.5f;
    skin.autoBind = autoBind;
    record->skin.assign(positions.size(), skin);
  }
  void Bind() {
    BuildSlotRestMatrices(*record, resources);
    BindVerticesToBones(*record, resources);
  }
  int BoneOf(int v) const { return record->skin[v].bone1; }

  std::unique_ptr<ModelRecord> record;
  SlotResources resources;
};

// The nearest centre by a plain scan over the bones in ascending order, strictly nearer only.
int ScanNearest(const ModelRecord& r, const Vec3& p) {
  float best = 99999.9f;
  int bone = 1;
  for (int m = 1; m < r.boneCount; ++m) {
    const Vec3& c = r.boneCenters[m];
    const float d = std::fabs(p.x - c.x) + std::fabs(p.y - c.y) + std::fabs(p.z - c.z);
    if (d < best) {
      best = d;
      bone = m;
    }
  }
  return bone;
}

// Binds the vertices and counts those bound to another bone than the plain scan picks.
int BindingsUnlikeTheScan(BindingFixture& f, const std::vector<Vec3>& positions) {
  f.Vertices(positions);
  f.Bind();
  int mismatches = 0;
  for (size_t v = 0; v < positions.size(); ++v) {
    mismatches += f.BoneOf(static_cast<int>(v)) != ScanNearest(*f.record, positions[v]);
  }
  return mismatches;
}

TEST(BoneBinding, EveryBoneCountBindsAsAScanInBoneOrderWould) {
  // Bones on a coarse grid, several at the same place, so that many vertices tie between bones
  // that land in different lanes and groups of the search; some vertices far beyond every bone.
  for (int bones : {1, 2, 3, 4, 5, 6, 9, 17, 64, 127, 128}) {
    SCOPED_TRACE("bones " + std::to_string(bones));
    BindingFixture f;
    f.record->boneCount = bones;
    uint32_t seed = 12345u + static_cast<uint32_t>(bones);
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % 7) - 3;
    };
    for (int b = 1; b < bones; ++b) f.Bone(b, 0, {static_cast<float>(next()), static_cast<float>(next()), 0.0f});
    std::vector<Vec3> positions;
    for (int v = 0; v < 300; ++v) {
      positions.push_back({0.5f * static_cast<float>(next()), 0.5f * static_cast<float>(next()),
                           static_cast<float>(next() % 2)});
    }
    positions.push_back({1e6f, 0, 0});
    positions.push_back({std::nanf(""), 0, 0});
    EXPECT_EQ(BindingsUnlikeTheScan(f, positions), 0);
  }
}

TEST(BoneBinding, SkeletonsSpreadAlongAnyAxisBindAsAScanInBoneOrderWould) {
  // Chained bones spread mostly along one axis, with duplicates, far-away and non-finite pivots
  // among them; vertices around and beyond them, on exact ties, huge and not finite.
  const float inf = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    for (int bones : {2, 7, 40, 128}) {
      SCOPED_TRACE("axis " + std::to_string(axis) + " bones " + std::to_string(bones));
      BindingFixture f;
      f.record->boneCount = bones;
      uint32_t seed = 777u * static_cast<uint32_t>(axis + 1) + static_cast<uint32_t>(bones);
      auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range);
      };
      for (int b = 1; b < bones; ++b) {
        float offset[3] = {next(1), next(1), next(1)};
        offset[axis] = next(4);
        const int parent = b > 2 && b % 5 != 0 ? b - 1 - static_cast<int>(seed % 2) : 0;
        f.Bone(b, parent, {offset[0], offset[1], offset[2]});
      }
      if (bones > 10) {
        f.Bone(5, 0, {std::nanf(""), 0, 0});
        f.Bone(9, 0, {0, inf, 0});
        f.Bone(10, 0, {0, 0, 3e38f});
      }
      std::vector<Vec3> positions;
      for (int v = 0; v < 400; ++v) positions.push_back({0.5f * next(40), 0.5f * next(40), 0.5f * next(40)});
      positions.push_back({inf, 0, 0});
      positions.push_back({0, -inf, 0});
      positions.push_back({0, 0, std::nanf("")});
      positions.push_back({-3e38f, 0, 3e38f});
      positions.push_back({0, 1e5f, 0});
      EXPECT_EQ(BindingsUnlikeTheScan(f, positions), 0);
    }
  }
}

TEST(BoneBinding, RootAndOneBoneBindsEveryVertexToBoneOne) {
  BindingFixture f;
  f.Bone(1, 0, {100, 0, 0});
  f.Vertices({{0, 0, 0}, {-50, 3, 2}});
  f.Bind();
  for (int v = 0; v < 2; ++v) {
    EXPECT_EQ(f.BoneOf(v), 1);
    EXPECT_EQ(f.record->skin[v].bone2, 0);
    EXPECT_EQ(f.record->skin[v].weight, 1.0f);
    EXPECT_EQ(f.record->skin[v].autoBind, 1);
  }
}

TEST(BoneBinding, CentresAverageTheBoneWithItsDirectChildren) {
  // Bone 1 at x = 10, its child bone 2 at x = 20 (rest offsets chain): bone 1's centre is 15.
  BindingFixture f;
  f.record->boneCount = 3;
  f.Bone(1, 0, {10, 0, 0});
  f.Bone(2, 1, {10, 0, 0});
  // x = 16 is nearer bone 2's pivot than bone 1's, but nearer bone 1's centre.
  f.Vertices({{16, 0, 0}, {18, 0, 0}});
  f.Bind();
  EXPECT_FLOAT_EQ(RestPivot(f.resources, 2).x, 20.0f);
  EXPECT_FLOAT_EQ(f.record->boneCenters[1].x, 15.0f);
  EXPECT_EQ(f.record->boneCenterCounts[1], 2);
  EXPECT_FLOAT_EQ(f.record->boneCenters[2].x, 20.0f);
  // Bones attached to the root add nothing to it.
  EXPECT_EQ(f.record->boneCenterCounts[0], 1);
  EXPECT_EQ(f.BoneOf(0), 1);
  EXPECT_EQ(f.BoneOf(1), 2);
}

TEST(BoneBinding, DistanceIsCityBlockTiesKeepTheLowerBoneAndTheRootIsNeverChosen) {
  BindingFixture f;
  f.record->boneCount = 5;
  f.Bone(1, 0, {3, 3, 0});  // city-block 6 from the origin, straight-line 4.2
  f.Bone(2, 0, {5, 0, 0});  // city-block 5, straight-line 5
  f.Bone(3, 0, {-20, 0, 0});
  f.Bone(4, 0, {20, 0, 0});  // as far from x = 0 as bone 3
  f.Vertices({{0, 0, 0}, {0, -40, 0}});
  f.Bind();
  EXPECT_EQ(f.BoneOf(0), 2);
  // (0, -40, 0): bones 3 and 4 are both at 60, bones 1 and 2 at 46 and 45.
  EXPECT_EQ(f.BoneOf(1), 2);

  BindingFixture tie;
  tie.record->boneCount = 4;
  tie.Bone(1, 0, {0, 50, 0});
  tie.Bone(2, 0, {-2, 0, 0});
  tie.Bone(3, 0, {2, 0, 0});
  tie.Vertices({{0, 0, 0}});
  tie.Bind();
  EXPECT_EQ(tie.BoneOf(0), 2);
}

TEST(BoneBinding, OnlyAutoBindVerticesChangeAndASingleBoneLeavesBoneOne) {
  BindingFixture f;
  f.record->boneCount = 1;
  f.Vertices({{1, 2, 3}});
  f.Bind();
  EXPECT_EQ(f.BoneOf(0), 1);
  EXPECT_EQ(f.record->skin[0].weight, 1.0f);

  BindingFixture kept;
  kept.Bone(1, 0, {1, 0, 0});
  kept.Vertices({{0, 0, 0}}, 0);
  kept.Bind();
  EXPECT_EQ(kept.BoneOf(0), 7);
  EXPECT_EQ(kept.record->skin[0].bone2, 7);
  EXPECT_EQ(kept.record->skin[0].weight, 0.5f);
}

}  // namespace
}  // namespace kq
