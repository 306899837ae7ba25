// Two-bone skinning, the normal recompute and the buffers of draw modes 0 to 3, and the motion
// frames the player's steps show.
#include "animation/bone_deformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/mesh_corners.h"
#include "app/step_animations.h"
#include "base/matrix_math.h"
#include "player_model_fixture.h"

namespace kq {
namespace {

using testing::BoneSetup;
using testing::ExpectVec3;
using testing::Key;

// A weight strictly between 0 and 1 blends, exactly 1 takes bone 1 alone, and the rest of the
// table (0, 1.5, -0.5 and NaN) takes bone 2. For 0.25 that is a quarter of (1, 10, 0) plus three
// quarters of (4, 0, 0), or (3.25, 2.5, 0).
TEST(SkinVertex, WeightSelectsOrBlendsTheTwoBones) {
  Matrix4 poses[MAX_BONES];
  poses[1] = MatrixTranslation(0, 10, 0);
  poses[2] = MatrixScaling(2, 2, 2);
  SkinningBones bones;
  bones.boneCount = 3;
  // The pivot comes off before the pose applies: (2, 0, 0) less (1, 0, 0) is (1, 0, 0), which the
  // translation lifts to (1, 10, 0). Bone 2 keeps its default pivot, so it just doubles the point.
  bones.pivots[1] = {1, 0, 0};
  bones.poses = poses;
  const Vec3 p{2, 0, 0};  // bone 1 gives (1, 10, 0), bone 2 gives (4, 0, 0)
  struct Case {
    float weight;
    Vec3 expected;
  };
  const Case cases[] = {
      {1.0f, {1, 10, 0}}, {0.0f, {4, 0, 0}},  {0.25f, {3.25f, 2.5f, 0}},
      {1.5f, {4, 0, 0}},  {-0.5f, {4, 0, 0}}, {NAN, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because SkinVertex takes the indices by reference and may overwrite
    // them.
    uint16_t bone1 = 1, bone2 = 2;
    ExpectVec3(c.expected, SkinVertex(p, bone1, bone2, c.weight, bones), "weight");
  }
  // Indices at or beyond the bone count move with the root and are stored corrected.
  uint16_t bone1 = 3, bone2 = 70;
  ExpectVec3(p, SkinVertex(p, bone1, bone2, 1.0f, bones));
  EXPECT_EQ(0, bone1);
  EXPECT_EQ(0, bone2);
}

TEST(PackDiffuse, TruncatesEachChannelAndMasksRgb) {
  struct Case {
    MeshColor color;
    uint32_t packed;
  };
  // The bytes run alpha, red, green, blue from the top. In the last row -3 wraps to 0xFD, 256 to
  // 0x00, 0.5 truncates to 0, and 300 is 0x12C, which leaves 0x2C for alpha.
  const Case cases[] = {
      {{255, 255, 255, 255}, 0xFFFFFFFFu},
      {{1.9f, 2.9f, 3.9f, 128.7f}, 0x80010203u},
      {{-3, 256, 0.5f, 300}, 0x2CFD0000u},  // only the low byte of each channel survives
  };
  for (const Case& c : cases) EXPECT_EQ(c.packed, PackDiffuse(c.color));
}

class Deformation : public testing::PlayerModelFixture {
 protected:
  // Root and bone 1 at the origin; bone 1's single key moves it by `offset`.
  void MovingBone(Vec3 offset) {
    SetBones({{0, {}}, {0, {}}});
    SetKeys(1, {Key(0, offset)});
  }
  // A step deforms only when none remain after it in the batch, so the default of 0 makes the call
  // a drawn step.
  void Step(int stepsRemaining = 0) {
    app->frame.stepsRemaining = stepsRemaining;
    StepAnimations(*app);
  }
};

TEST_F(Deformation, NormalsAreAveragedFromTheDeformedFacesWithoutRenormalising) {
  SetVertices({{0, 0, 0},
               {1, 0, 0},
               {0, 1, 0},
               {0, 0, 1},  // two faces at a right angle
               {0, 0, 5},
               {1, 0, 5},
               {1, 1, 5},
               {0, 1, 6},  // a bent quad
               {0, 0, 9},
               {1, 0, 9},
               {2, 0, 9},  // a zero-area face
               {7, 7, 7},
               {8, 8, 8},
               {9, 9, 9}});  // unused, 2-corner, deleted
  // Wound so that this face points to +Z and the next to +Y. Their sum at the two shared vertices
  // is (0, 1, 1), which the count of 2 turns into (0, 0.5, 0.5).
  AddFace({0, 1, 2});
  AddFace({1, 0, 3});
  AddFace({4, 5, 6, 7});
  AddFace({8, 9, 10});
  AddFace({12, 11});
  // Names vertices 0 and 1 as well, so counting this face would disturb their averages checked
  // below.
  AddFace({13, 0, 1}).used = 0;
  record->vertexNormals.assign(14, Vec3{9, 9, 9});
  record->animated = 1;
  Step();

  ExpectVec3({0, 0.5f, 0.5f}, record->vertexNormals[0], "shared by both: length sqrt(2) / 2");
  ExpectVec3({0, 0.5f, 0.5f}, record->vertexNormals[1]);
  ExpectVec3({0, 0, 1}, record->vertexNormals[2]);
  ExpectVec3({0, 1, 0}, record->vertexNormals[3]);
  // Vertex 7 lies one unit above the others, yet the quad's normal stays straight because its
  // fourth corner takes no part in the cross product.
  for (int v = 4; v < 8; ++v) ExpectVec3({0, 0, 1}, record->vertexNormals[v], "quad: from corners 0, 1, 2");
  ExpectVec3({0, 0, 1}, record->faces[2].normal);
  for (int v = 8; v < 14; ++v) ExpectVec3({0, 0, 0}, record->vertexNormals[v], "no contribution");
}

TEST_F(Deformation, OnlyTheLastStepOfABatchDeforms) {
  SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  AddFace({0, 1, 2});
  MovingBone({0, 0, 10});
  Bind(0, 0, 1, 1.0f);               // the root: never moves
  Bind(1, 1, 0, 1.0f);               // bone 1 alone
  Bind(2, 1, 0, 0.25f);              // a quarter of bone 1
  SelectModelMotion(*app->models, SLOT, 0);  // the current motion: only switches deformation on
  ASSERT_EQ(1, record->animated);
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 0));

  // One step is still to come, so only the frame number advances; the pending buffer rebuild and
  // the skinning wait for the last step.
  Step(1);
  EXPECT_EQ(1, record->currentFrame);
  EXPECT_EQ(1, record->drawModeChanged);
  ExpectVec3({0, 0, 0}, record->deformedPositions[1], "catch-up step");

  Step(0);
  EXPECT_EQ(2, record->currentFrame);
  EXPECT_EQ(0, record->drawModeChanged);
  ExpectVec3({0, 0, 0}, record->deformedPositions[0]);
  ExpectVec3({1, 0, 10}, record->deformedPositions[1]);
  ExpectVec3({0, 1, 2.5f}, record->deformedPositions[2]);
}

TEST_F(Deformation, DrawMode1FillsOneVertexArrayPerGroup) {
  app->skinningLevel = 6;
  SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  for (int v = 0; v < 7; ++v) {
    record->normals[v] = {static_cast<float>(v), 0, 1};
    record->uvs[v] = {0.5f * v, 1};
  }
  AddFace({0, 1, 2, 3}, 0);
  AddFace({4, 5, 6}, 1);
  record->modelColor[1] = 128;
  record->groups[0].color[0] = 100;
  record->groups[0].color[1] = 200;
  record->groups[0].color[2] = 50;
  MovingBone({0, 0, 10});
  // Vertex 2 follows the moving bone; the fan repeats it at places 2 and 4 of the group's array,
  // which is where the deformed frame is checked.
  Bind(2, 1, 0, 1.0f);
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 1));
  // Animation is still off, so this step fills the arrays from the rest positions and the normals
  // as loaded.
  Step();

  EXPECT_EQ(6, Buffers().bufferCounts[0]);
  EXPECT_EQ(3, Buffers().bufferCounts[1]);
  const std::vector<DeviceVertex>& group0 = Buffers().cpuVertexBuffers[0];
  ASSERT_EQ(6u, group0.size());
  // A polygon is cut into triangles that all start at corner 0, so the quad gives six entries and
  // the triangle of group 1 gives three.
  const int fan[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    ExpectVec3(record->positions[fan[i]], group0[i].position, "rest position");
    ExpectVec3(record->normals[fan[i]], group0[i].normal, "file normal");
    EXPECT_EQ(0.5f * fan[i], group0[i].u);
    // R 100, G 128 x (1/255) x 200 = 100.39, B 50.
    EXPECT_EQ(0xFF646432u, group0[i].diffuse);
  }
  EXPECT_EQ(0xFFC864C8u, Buffers().cpuVertexBuffers[1][0].diffuse);  // the default grey

  // Deformed frames rewrite positions and normals only.
  record->animated = 1;
  Step();
  ExpectVec3({1, 1, 10}, group0[2].position);
  ExpectVec3({1, 1, 10}, group0[4].position);
  for (int i = 0; i < 6; ++i) {
    ExpectVec3(record->vertexNormals[fan[i]], group0[i].normal, "deformed normal");
    EXPECT_EQ(0xFF646432u, group0[i].diffuse);
  }

  // Back to mode 0: every group array goes on the next drawn frame.
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 0));
  Step();
  for (int g = 0; g < 2; ++g) {
    EXPECT_TRUE(Buffers().cpuVertexBuffers[g].empty());
    EXPECT_EQ(0, Buffers().bufferCounts[g]);
  }
}

TEST_F(Deformation, DrawMode2MergesCornersWithEqualPositionAndUv) {
  app->skinningLevel = 6;
  SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}});
  record->uvs = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {1, 1}};
  for (int v = 0; v < 5; ++v) record->normals[v] = {static_cast<float>(v), 0, 1};
  // Face 0 (group 1): vertex 3 sits on vertex 0 with its uv; vertex 1 comes with another uv.
  Face& second = AddFace({3, 1, 4}, 1);
  // Corners carry a uv index apart from their vertex index. With uv 0 this corner equals vertex 0
  // in position and uv and merges with it, while uv 3 makes the next corner differ from vertex 1's
  // own (1, 0) and need a mesh vertex of its own.
  second.corners[0].uv = 0;
  second.corners[1].uv = 3;
  // Added second but in group 0: mesh vertices are numbered group by group, so this face's corners
  // get 0, 1 and 2.
  AddFace({0, 1, 2}, 0);
  MovingBone({0, 0, 10});
  Bind(0, 0, 0, 1.0f);
  Bind(1, 1, 0, 1.0f);
  Bind(3, 1, 0, 1.0f);  // loses to vertex 0's skin where they merge
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 2));
  ASSERT_EQ(2, record->drawMode);
  Step();

  const SharedVertexMesh* mesh = resources->buffers.sharedMesh.get();
  ASSERT_NE(nullptr, mesh);
  ASSERT_EQ(5, mesh->vertexCount);  // group 0's corners first: v0, v1, v2; then v1 with uv 3, v4
  // Normals are not part of the merge test: vertex 3's (3, 0, 1) is dropped for vertex 0's (0, 0,
  // 1).
  ExpectVec3({0, 0, 1}, mesh->normals[0], "first corner's normal wins");
  ExpectVec3({1, 0, 1}, mesh->normals[3]);
  // The uvs are a flat array of two floats per mesh vertex, so this is u of mesh vertex 3.
  EXPECT_EQ(0.5f, mesh->uvs[2 * 3]);
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), Buffers().cpuIndexBuffers[0]);
  EXPECT_EQ((std::vector<uint16_t>{0, 3, 4}), Buffers().cpuIndexBuffers[1]);
  EXPECT_EQ(3, Buffers().bufferCounts[0]);
  EXPECT_EQ(3, Buffers().bufferCounts[1]);
  const std::vector<DeviceVertex>& shared = Buffers().cpuVertexBuffers[0];
  ASSERT_EQ(5u, shared.size());

  record->animated = 1;
  Step();
  ExpectVec3({0, 0, 0}, shared[0].position, "merged vertex keeps vertex 0's skin");
  ExpectVec3({1, 0, 10}, shared[1].position);
  ExpectVec3({1, 0, 10}, shared[3].position);
  ExpectVec3({1, 0, 10}, mesh->deformedPositions[3]);
  ExpectVec3({1, 0, 1}, shared[3].normal, "normals stay as built");
}

TEST_F(Deformation, DrawMode3BatchesUniformFacesAndSkinsTheRestOnTheCpu) {
  app->skinningLevel = 6;
  SetVertices({{0, 0, 0},
               {1, 0, 0},
               {0, 1, 0},
               {2, 0, 0},
               {2, 1, 0},
               {5, 0, 0},
               {6, 0, 0},
               {5, 1, 0},
               {8, 0, 0},
               {9, 0, 0},
               {8, 1, 0}});
  AddFace({0, 1, 2});   // corners bound to (3, 4), (3, 4), (3, 5): mixed
  AddFace({1, 3, 4});   // (3, 4), shares vertex 1 with the mixed face
  AddFace({5, 6, 7});   // (3, 4), apart
  AddFace({8, 9, 10});  // (1, 200): 200 is past the bone count and becomes 0
  for (int v = 0; v < 8; ++v) Bind(v, 3, 4, 0.5f);
  Bind(2, 3, 5, 0.5f);
  for (int v = 8; v < 11; ++v) Bind(v, 1, 200, 1.0f);
  SetBones({{0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}});
  // Halfway weights make the pairs easy to tell apart: (3, 4) gives (10 + 20) / 2 = 15 and (3, 5)
  // gives (10 + 30) / 2 = 20.
  SetKeys(3, {Key(0, {0, 0, 10})});
  SetKeys(4, {Key(0, {0, 0, 20})});
  SetKeys(5, {Key(0, {0, 0, 30})});
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();

  const BonePairBatches* batches = resources->buffers.bonePairBatches.get();
  ASSERT_NE(nullptr, batches);
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}), batches->mixedFaceFlags);
  // The CPU set is wider than the mixed faces: face 1 is added because it touches vertex 1, whose
  // averaged normal needs that face too. Its vertices 3 and 4 are therefore skinned on the CPU as
  // well.
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0}), batches->cpuFaceFlags);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}), batches->cpuVertexFlags);
  ASSERT_EQ(2, batches->batchCounts[0]);
  const BonePairBatch& pair34 = batches->batches[0][0];
  EXPECT_EQ(3, pair34.bone1);
  EXPECT_EQ(4, pair34.bone2);
  // Face 1 is batched as well as being in the CPU set, so the pair holds faces 1 and 2 with three
  // vertices each.
  EXPECT_EQ(6, pair34.vertexCount);
  ASSERT_EQ(2u, Buffers().batches[0].size());
  const BatchDeviceBuffers& pair34Buffers = Buffers().batches[0][0];
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), pair34Buffers.indexBuffer);
  EXPECT_EQ(6, pair34Buffers.indexCount);
  ASSERT_EQ(6u, pair34Buffers.vertexBuffer.size());
  ExpectVec3({1, 0, 0}, pair34Buffers.vertexBuffer[0].position);
  EXPECT_EQ(0.5f, pair34Buffers.vertexBuffer[0].weight);
  EXPECT_EQ(0xFFC8C8C8u, pair34Buffers.vertexBuffer[0].diffuse);
  EXPECT_EQ(1, batches->batches[0][1].bone1);
  EXPECT_EQ(0, batches->batches[0][1].bone2);

  record->deformedPositions.assign(11, Vec3{-1, -1, -1});
  record->vertexNormals.assign(11, Vec3{9, 9, 9});
  record->faces[2].normal = {9, 9, 9};
  record->animated = 1;
  Step();
  ExpectVec3({0, 0, 15}, record->deformedPositions[0]);
  ExpectVec3({0, 1, 20}, record->deformedPositions[2]);
  ExpectVec3({2, 0, 15}, record->deformedPositions[3], "ring vertex");
  ExpectVec3({-1, -1, -1}, record->deformedPositions[5], "batched: left to the device");
  ExpectVec3(record->faces[1].normal, record->vertexNormals[3]);
  ExpectVec3({0, 0, 0}, record->vertexNormals[5], "reset, no CPU face uses it");
  ExpectVec3({9, 9, 9}, record->faces[2].normal);

  // Without lighting the normals are left alone.
  record->lightingEnabled = 0;
  record->vertexNormals.assign(11, Vec3{9, 9, 9});
  Step();
  ExpectVec3({9, 9, 9}, record->vertexNormals[0]);
}

TEST_F(Deformation, DrawMode3FacesBeyondThe32ndBonePairGoToTheCpu) {
  app->skinningLevel = 6;
  std::vector<Vec3> positions;
  for (int v = 0; v < 102; ++v) positions.push_back({static_cast<float>(v), 0, 0});
  SetVertices(positions);
  // Raised so that the highest pair used, (33, 34), is in range; otherwise the indices would fall
  // back to the root and the pairs would no longer all differ.
  record->boneCount = 40;
  // Faces 0..32 each with a pair of their own; face 33 with the pair of face 0.
  for (int f = 0; f < 34; ++f) {
    AddFace({3 * f, 3 * f + 1, 3 * f + 2});
    // Faces 0 to 32 use (1, 2) to (33, 34), one pair more than a group's 32 batches hold.
    const int pair = f < 33 ? f + 1 : 1;
    for (int c = 0; c < 3; ++c) Bind(3 * f + c, pair, pair + 1, 0.5f);
  }
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();
  const BonePairBatches* batches = resources->buffers.bonePairBatches.get();
  ASSERT_NE(nullptr, batches);
  EXPECT_EQ(32, batches->batchCounts[0]);
  EXPECT_EQ(1, batches->mixedFaceFlags[32]);
  EXPECT_EQ(1, batches->cpuVertexFlags[3 * 32]);
  // A full table still accepts a face whose pair already has a batch, so face 33 joins face 0.
  EXPECT_EQ(0, batches->mixedFaceFlags[33]);
  EXPECT_EQ(2u, batches->batches[0][0].faces.size());
}

TEST_F(Deformation, DamagedIndicesStayInsideTheTables) {
  app->skinningLevel = 6;
  SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  AddFace({0, 1, 2});
  Face& wild = AddFace({0, 1, 9});  // names a vertex that does not exist
  wild.corners[0].normal = wild.corners[0].uv = wild.corners[0].color = 999;
  AddFace({0, 1, 2}).cornerCount = 200;
  AddFace({0, 1, 2}, 0).group = -4;
  Bind(0, 999, 65535, 0.5f);
  SetBones({{-3, {}}, {500, {1, 0, 0}}});
  SetKeys(1, {Key(0), Key(10)});
  record->bones[1].keyLists[0].count = 50;  // more than the keys held
  record->currentMotion = 7;                // no key list, no such motion in use
  record->animated = 1;
  record->useVertexColors = 1;
  for (int mode = 0; mode <= 4; ++mode) {
    // Mode 2 runs motion 0 and the others motion 7, so both a real motion and an absent one are
    // stepped.
    record->currentMotion = mode == 2 ? 0 : 7;
    // Set on the record directly, so the build and the deformation also meet mode 4, which lies
    // past the modes 0 to 3.
    record->drawMode = mode;
    record->drawModeChanged = 1;
    Step();
    EXPECT_EQ(0, record->skin[0].bone1);
  }
}

// The player's steps advance the slots' motions (and nothing while a video clip plays).
class MotionSteps : public testing::PlayerModelFixture {};

TEST_F(MotionSteps, StepsShowEveryFrameOfTheMotionInALoop) {
  record->motionCount = 2;
  record->motions[1].frameCount = 4;
  record->currentFrame = 2;
  ASSERT_TRUE(SelectModelMotion(*app->models, SLOT, 1));
  std::vector<int32_t> shown;
  for (int step = 0; step < 6; ++step) {
    // The frame advances before it is recorded, so the list starts at 1; after frame 3 it wraps to
    // 0 because the motion has 4 frames.
    StepAnimations(*app);
    shown.push_back(record->currentFrame);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 0, 1, 2}), shown);

  // Nothing advances while a video clip plays.
  app->videoPlaying = true;
  StepAnimations(*app);
  EXPECT_EQ(2, record->currentFrame);
}

}  // namespace
}  // namespace kq
