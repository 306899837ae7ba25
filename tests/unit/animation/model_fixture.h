// Small in-memory models for the animation tests: the model tables (or, for the tests that step a
// player, a whole player) with one model slot whose geometry, bones and keys are set directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "formats/model_record.h"
#include "render/model_device_buffers.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"
#include "support/model_tables.h"
#include "support/temp_dir.h"

namespace kq::testing {

struct BoneSetup {
  int parent = 0;
  Vec3 rest;
};

inline BoneKey Key(int frame, Vec3 position = {}, Quaternion rotation = {}, Vec3 scale = {1, 1, 1}) {
  BoneKey key;
  key.frame = frame;
  key.position = position;
  key.rotation = rotation;
  key.scale = scale;
  return key;
}

inline void ExpectVec3(const Vec3& expected, const Vec3& actual, const char* what = "") {
  EXPECT_EQ(expected.x, actual.x) << what;
  EXPECT_EQ(expected.y, actual.y) << what;
  EXPECT_EQ(expected.z, actual.z) << what;
}

// `Host` holds the slots: ModelTables, or a TestApp (a player in the fixture's folder).
template <class Host>
class ModelFixtureOn : public ::testing::Test {
 protected:
  static constexpr int SLOT = 5;

  ModelFixtureOn() : app(MakeHost()) {
    Model3_Init(*app->models, SLOT);
    record = SlotRecord(*app->models, SLOT);
    resources = SlotResourcesOf(*app->models, SLOT);
  }

  // Vertices with one normal, colour and uv of their own each (corner indices equal the vertex).
  void SetVertices(const std::vector<Vec3>& positions) {
    ModelRecord& r = *record;
    r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(positions.size());
    r.positions.assign(positions.begin(), positions.end());
    r.normals.assign(positions.size(), Vec3{0, 0, 1});
    r.colors.assign(positions.size(), Color4{255, 255, 255, 255});
    r.uvs.assign(positions.size(), TexCoord{});
    r.skin.assign(positions.size(), VertexSkin{});
    r.deformedPositions.assign(positions.size(), Vec3{});
    r.vertexNormals.assign(positions.size(), Vec3{});
  }

  void Bind(int vertex, int bone1, int bone2, float weight) {
    record->skin[vertex].bone1 = static_cast<uint16_t>(bone1);
    record->skin[vertex].bone2 = static_cast<uint16_t>(bone2);
    record->skin[vertex].weight = weight;
  }

  // A live face of group `group` whose corners use the vertex index for every attribute.
  Face& AddFace(std::initializer_list<int> vertices, int group = 0) {
    Face face;
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(vertices.size());
    int c = 0;
    for (int v : vertices) {
      const auto index = static_cast<uint16_t>(v);
      face.corners[c++] = {index, index, index, index};
    }
    face.group = group;
    record->faces.push_back(face);
    record->faceCount = static_cast<int32_t>(record->faces.size());
    while (record->groupCount <= group) {
      SetGroupDefaults(record->groups[record->groupCount], record->groupCount);
      ++record->groupCount;
    }
    return record->faces.back();
  }

  // Bones with their parents and rest offsets, each with one empty key list per motion.
  void SetBones(std::initializer_list<BoneSetup> bones) {
    record->boneCount = static_cast<int32_t>(bones.size());
    record->keyListLength = record->motionCount;
    int b = 0;
    for (const BoneSetup& setup : bones) {
      record->bones[b].parent = setup.parent;
      record->bones[b].keyLists.assign(static_cast<size_t>(record->motionCount), MotionKeyList{});
      record->boneRest[b].position = setup.rest;
      ++b;
    }
  }

  // The slot's vertex and index buffers (or, without a device, the arrays standing for them).
  ModelDeviceBuffers& Buffers() { return app->modelBuffers->slots[SLOT]; }

  void SetKeys(int bone, std::initializer_list<BoneKey> keys, int motion = 0) {
    MotionKeyList& list = record->bones[bone].keyLists[motion];
    list.keys.assign(keys);
    list.count = list.capacity = static_cast<int32_t>(keys.size());
  }

  TempDir dir;
  Host app;
  ModelRecord* record = nullptr;
  SlotResources* resources = nullptr;

 private:
  Host MakeHost() {
    if constexpr (std::is_default_constructible_v<Host>) {
      return Host();
    } else {
      return Host(dir.Path());
    }
  }
};

using ModelFixture = ModelFixtureOn<ModelTables>;

}  // namespace kq::testing
