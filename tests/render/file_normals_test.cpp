// A model's file normals reach the device in every draw path: the same cube loaded from an X file
// and from a KQP file gives the device the same vertices in draw modes 0 to 3 and in the outline
// pass, and those vertices carry the cube's unit normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/loading/model_loading.h"
#include "player_draw_fixture.h"
#include "render/model_drawing.h"
#include "render/shadows_outlines.h"
#include "render/staging_buffer.h"
#include "scene/model_buffers.h"
#include "support/cube_pair.h"

namespace kq {
namespace {

constexpr int SLOT = 5;

// One triangle corner as the device reads it, whatever the vertex layout of the draw.
struct Corner {
  Vec3 position;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};

bool operator==(const Corner& a, const Corner& b) {
  return testing::SameVec3(a.position, b.position) && testing::SameVec3(a.normal, b.normal) &&
         a.diffuse == b.diffuse && a.u == b.u && a.v == b.v;
}

template <class Vertex>
Corner CornerOf(const Vertex& vertex) {
  return {vertex.position, vertex.normal, vertex.diffuse, vertex.u, vertex.v};
}

template <class Vertex>
Vertex VertexAt(const std::vector<uint8_t>& bytes, uint64_t index, uint32_t stride) {
  Vertex vertex;
  if ((index + 1) * stride <= bytes.size())
    std::memcpy(&vertex, bytes.data() + index * stride, sizeof vertex);
  return vertex;
}

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class FileNormals : public testing::PlayerModelDrawFixture {
 protected:
  FileNormals() {
    dir.Write("cube.x", testing::WriteXText(testing::CubePairX()));
    dir.Write("cube.kqp", testing::WriteKqp(testing::CubePairKqp()));
  }

  // Loads `name` into the slot at rest in `drawMode` and builds that mode's buffers.
  bool Load(const std::string& name, int drawMode, int outline = 0) {
    Model3_Init(*app->models, SLOT);
    EXPECT_TRUE(LoadModelFile(*app, SLOT, name)) << name;
    ModelRecord* r = SlotRecord(*app->models, SLOT);
    if (r == nullptr || r->faceCount == 0) {
      ADD_FAILURE() << name << " did not load";
      return false;
    }
    EXPECT_EQ(0, r->animated) << name;
    r->drawMode = drawMode;
    r->drawModeChanged = 1;
    r->outlineEnabled = outline;
    Deform();
    device.ClearCalls();
    return true;
  }

  // Every triangle corner of the model's draws, in draw order: user-pointer vertices as given,
  // buffer draws resolved through their index and vertex buffers.
  std::vector<Corner> DrawnCorners(const std::string& name, int drawMode) {
    if (!Load(name, drawMode)) return {};
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));
    return Received();
  }

  std::vector<Corner> OutlineCorners(const std::string& name) {
    if (!Load(name, 0, 1)) return {};
    DrawOutlines(*app->device, ModelPassInputsOf(*app));
    return Received();
  }

  std::vector<Corner> Received() const {
    std::vector<Corner> corners;
    for (const DeviceCall& call : device.Calls()) {
      if (call.op == DeviceOp::DrawPrimitiveUP) {
        for (const StagingVertex& v : call.VerticesAs<StagingVertex>()) corners.push_back(CornerOf(v));
        continue;
      }
      if (call.op != DeviceOp::DrawPrimitive && call.op != DeviceOp::DrawIndexedPrimitive) continue;
      const RecordingDevice::Buffer* stream = device.FindBuffer(call.state.streamBuffer);
      EXPECT_NE(stream, nullptr);
      if (stream == nullptr) continue;
      const uint32_t stride = call.state.streamStride;
      auto corner = [&](uint64_t index) {
        return stride == sizeof(BatchVertex) ? CornerOf(VertexAt<BatchVertex>(stream->bytes, index, stride))
                                             : CornerOf(VertexAt<DeviceVertex>(stream->bytes, index, stride));
      };
      if (call.op == DeviceOp::DrawPrimitive) {
        for (int64_t i = 0; i < 3 * call.args[1]; ++i) corners.push_back(corner(call.args[0] + i));
        continue;
      }
      const RecordingDevice::Buffer* indices = device.FindBuffer(call.state.indexBuffer);
      EXPECT_NE(indices, nullptr);
      if (indices == nullptr) continue;
      for (int64_t i = 0; i < 3 * call.args[4]; ++i) {
        uint16_t index = 0;
        const auto at = static_cast<size_t>(2 * (call.args[3] + i));
        if (at + 2 <= indices->bytes.size()) std::memcpy(&index, indices->bytes.data() + at, 2);
        corners.push_back(corner(call.args[0] + index));
      }
    }
    return corners;
  }
};

void ExpectSameCorners(const std::vector<Corner>& kqp, const std::vector<Corner>& x) {
  ASSERT_EQ(kqp.size(), x.size());
  for (size_t i = 0; i < kqp.size(); ++i) {
    EXPECT_TRUE(kqp[i] == x[i]) << "corner " << i << ": KQP normal (" << kqp[i].normal.x << ", "
                                << kqp[i].normal.y << ", " << kqp[i].normal.z << "), X normal ("
                                << x[i].normal.x << ", " << x[i].normal.y << ", " << x[i].normal.z << ")";
  }
}

// Where every corner keeps its own face's normal, each triangle's normal is that of its side.
void ExpectOutwardUnitNormals(const std::vector<Corner>& corners) {
  for (size_t t = 0; t + 2 < corners.size(); t += 3) {
    Vec3 centre{};
    for (size_t k = t; k < t + 3; ++k) {
      centre = {centre.x + corners[k].position.x, centre.y + corners[k].position.y,
                centre.z + corners[k].position.z};
    }
    for (size_t k = t; k < t + 3; ++k) {
      const Vec3& n = corners[k].normal;
      EXPECT_FLOAT_EQ(1.0f, Length(n)) << "corner " << k;
      EXPECT_GT(n.x * centre.x + n.y * centre.y + n.z * centre.z, 0.0f) << "corner " << k;
    }
  }
}

struct DrawModeCase {
  int drawMode;
  bool cornersKeepTheirNormals;  // modes 2 and 3 merge the corners of one position into one vertex
};

void PrintTo(const DrawModeCase& c, std::ostream* out) { *out << "drawMode " << c.drawMode; }

class FileNormalsInDrawMode : public FileNormals, public ::testing::WithParamInterface<DrawModeCase> {};

TEST_P(FileNormalsInDrawMode, XAndKqpCubesGiveTheDeviceTheSameLitVertices) {
  const DrawModeCase& c = GetParam();
  const std::vector<Corner> kqp = DrawnCorners("cube.kqp", c.drawMode);
  const std::vector<Corner> x = DrawnCorners("cube.x", c.drawMode);
  ASSERT_EQ(36u, kqp.size());
  ExpectSameCorners(kqp, x);
  for (const Corner& corner : x) EXPECT_FLOAT_EQ(1.0f, Length(corner.normal));
  if (c.cornersKeepTheirNormals) ExpectOutwardUnitNormals(x);
}

INSTANTIATE_TEST_SUITE_P(DrawModes, FileNormalsInDrawMode,
                         ::testing::Values(DrawModeCase{0, true}, DrawModeCase{1, true},
                                           DrawModeCase{2, false}, DrawModeCase{3, false}),
                         [](const ::testing::TestParamInfo<DrawModeCase>& info) {
                           return "DrawMode" + std::to_string(info.param.drawMode);
                         });

TEST_F(FileNormals, OutlinesPushTheXCubeAlongItsFileNormals) {
  const std::vector<Corner> kqp = OutlineCorners("cube.kqp");
  const std::vector<Corner> x = OutlineCorners("cube.x");
  ASSERT_EQ(36u, kqp.size());
  ExpectSameCorners(kqp, x);
  // Each corner moved 0.05 along one axis off the cube of side 5.
  for (const Corner& corner : x) {
    const float largest = std::fmax(std::fabs(corner.position.x),
                                    std::fmax(std::fabs(corner.position.y), std::fabs(corner.position.z)));
    EXPECT_FLOAT_EQ(2.55f, largest);
  }
}

}  // namespace
}  // namespace kq
