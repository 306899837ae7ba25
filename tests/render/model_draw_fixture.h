// The model tables (or, for the tests that need one, a whole player) drawing into a
// RecordingDevice, with small models set up directly in the slots, and readers of the recorded
// draws.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "formats/model_record.h"
#include "render/model_device_buffers.h"
#include "render/model_textures.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"
#include "support/model_tables.h"
#include "support/temp_dir.h"
#include "testing/recording_device.h"

namespace kq::testing {

inline bool SameVec3(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline void ExpectNear3(const Vec3& expected, const Vec3& actual, float tolerance = 1e-5f,
                        const char* what = "") {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// `Host` holds the slots: ModelTables, or a TestApp (a player in the fixture's folder).
template <class Host>
class ModelDrawFixtureOn : public ::testing::Test {
 protected:
  ModelDrawFixtureOn() : app(MakeHost()) { app->device = &device; }

  // A fresh model in `slot` (plain record, no groups, no geometry).
  ModelRecord& NewModel(int slot) {
    Model3_Init(*app->models, slot);
    return *SlotRecord(*app->models, slot);
  }
  SlotResources& Resources(int slot) { return *SlotResourcesOf(*app->models, slot); }
  ModelSlotTextures& Textures(int slot) { return app->modelTextures->slots[slot]; }
  ModelDeviceBuffers& Buffers(int slot) { return app->modelBuffers->slots[slot]; }

  // Vertices with one normal, colour and uv of their own each (corner indices equal the vertex):
  // normal (0, 0, -1), white, uv (x, y) of the position.
  static void SetVertices(ModelRecord& r, const std::vector<Vec3>& positions) {
    r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(positions.size());
    r.positions.assign(positions.begin(), positions.end());
    r.normals.assign(positions.size(), Vec3{0, 0, -1});
    r.colors.assign(positions.size(), Color4{255, 255, 255, 255});
    r.uvs.clear();
    for (const Vec3& p : positions) r.uvs.push_back({p.x, p.y});
    r.skin.assign(positions.size(), VertexSkin{});
    r.deformedPositions.assign(positions.size(), Vec3{});
    r.vertexNormals.assign(positions.size(), Vec3{});
  }

  // A live face of `group` (groups up to it get their defaults) whose corners use the vertex
  // index for every attribute; its normal is (0, 0, -1).
  static Face& AddFace(ModelRecord& r, std::initializer_list<int> vertices, int group = 0) {
    Face face;
    face.used = 1;
    face.cornerCount = static_cast<uint8_t>(vertices.size());
    int c = 0;
    for (int v : vertices) {
      const auto index = static_cast<uint16_t>(v);
      face.corners[c++] = {index, index, index, index};
    }
    face.group = group;
    face.normal = {0, 0, -1};
    r.faces.push_back(face);
    r.faceCount = static_cast<int32_t>(r.faces.size());
    while (r.groupCount <= group) {
      SetGroupDefaults(r.groups[r.groupCount], r.groupCount);
      ++r.groupCount;
    }
    return r.faces.back();
  }

  // The unit square in the plane z = 0, clockwise seen from -z: (0,0), (0,1), (1,1), (1,0).
  static void UnitQuad(ModelRecord& r, int group = 0) {
    SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    AddFace(r, {0, 1, 2, 3}, group);
  }

  std::vector<const DeviceCall*> Draws(DeviceOp op) const { return device.CallsOf(op); }
  std::vector<const DeviceCall*> UpDraws() const { return device.CallsOf(DeviceOp::DrawPrimitiveUP); }
  // Every vertex of the user-pointer triangle-list draws, in call order.
  std::vector<StagingVertex> TriangleVertices() const {
    std::vector<StagingVertex> out;
    for (const DeviceCall* call : UpDraws()) {
      if (static_cast<PrimitiveType>(call->key) != PrimitiveType::TriangleList) continue;
      for (const StagingVertex& v : call->VerticesAs<StagingVertex>()) out.push_back(v);
    }
    return out;
  }

  TempDir dir;
  RecordingDevice device;
  Host app;

 private:
  Host MakeHost() {
    if constexpr (std::is_default_constructible_v<Host>) {
      return Host();
    } else {
      return Host(dir.Path());
    }
  }
};

using ModelDrawFixture = ModelDrawFixtureOn<ModelTables>;

}  // namespace kq::testing
