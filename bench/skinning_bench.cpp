// Pose evaluation and bone deformation of a 3000-face model in each draw mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "animation/bone_deformation.h"
#include "animation/model_buffer_build.h"
#include "animation/motion_playback.h"
#include "formats/model_record.h"
#include "render/model_device_buffers.h"
#include "scene/bone_binding.h"
#include "scene/slot_resources.h"

namespace kq {
namespace {

// Builds a flat grid strip skinned to a bone chain, then times two kinds of work on it without a
// graphics device: advancing the animation with its deformation and buffer writes, and rebuilding
// the buffers. BuildModel fills the record, derives the rest matrices and ends with a first
// Rebuild, so setup stays outside both timed loops. The record, its resources and its buffers live
// together in one SkinnedModel, and every call that takes a device gets null.
constexpr int GRID_X = 50;  // 50 x 30 quads, two triangles each: 3000 faces
constexpr int GRID_Y = 30;
constexpr int BONES = 9;  // the root and a chain of eight bones along x
constexpr int FRAMES = 60;

struct SkinnedModel {
  std::unique_ptr<ModelRecord> record = CreateModelRecord(RecordMode::Plain);
  std::unique_ptr<SlotResources> resources = std::make_unique<SlotResources>();
  std::unique_ptr<ModelDeviceBuffers> buffers = std::make_unique<ModelDeviceBuffers>();  // CPU arrays only
};

// A draw-mode change as the drawn frame makes it: the structures, then the arrays standing for the
// buffers (there is no device).
void Rebuild(SkinnedModel& model) {
  // The same buffers object is filled again below, so its old contents are released first.
  ReleaseModelDeviceBuffers(nullptr, *model.buffers);
  RebuildModelBuffers(*model.record, model.resources->buffers);
  CreateModelDeviceBuffers(nullptr, *model.record, model.resources->buffers, *model.buffers);
}

BoneKey TurnKey(int frame, float angle) {
  BoneKey key;
  key.frame = frame;
  // A unit quaternion for a turn about z, built from the half angle: 0.3 radians gives sin 0.15
  // and cos 0.15, about 0.149 and 0.989.
  key.rotation = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
  key.scale = {1.0f, 1.0f, 1.0f};
  return key;
}

// A strip bent by a chain of bones; each vertex is shared by the two bones around it.
void BuildModel(SkinnedModel& model, int drawMode) {
  // Expects a fresh model, because the faces are appended to whatever the record already holds.
  ModelRecord& r = *model.record;
  const int columns = GRID_X + 1;
  // 51 x 31 = 1581 vertices, which fits the 16-bit counts and corner indices.
  const int vertices = columns * (GRID_Y + 1);
  r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(vertices);
  r.positions.resize(vertices);
  r.normals.assign(vertices, Vec3{0, 0, 1});
  r.colors.assign(vertices, Color4{255, 255, 255, 255});
  r.uvs.resize(vertices);
  r.skin.resize(vertices);
  r.deformedPositions.resize(vertices);
  r.vertexNormals.resize(vertices);
  const float segment = static_cast<float>(GRID_X) / (BONES - 1);
  for (int y = 0; y <= GRID_Y; ++y) {
    for (int x = 0; x <= GRID_X; ++x) {
      const int v = y * columns + x;
      r.positions[v] = {static_cast<float>(x), static_cast<float>(y), 0.0f};
      r.uvs[v] = {x / static_cast<float>(GRID_X), y / static_cast<float>(GRID_Y)};
      // A segment is 50 / 8 = 6.25 columns, so x = 13 falls to bone 3 with bone 2 as its partner.
      // The last column, x = 50, would give 9 and is held at 8. The root, bone 0, gets no
      // vertices.
      const int bone = std::min(BONES - 1, 1 + static_cast<int>(x / segment));
      r.skin[v].bone1 = static_cast<uint16_t>(bone);
      r.skin[v].bone2 = static_cast<uint16_t>(bone > 1 ? bone - 1 : bone);
      r.skin[v].weight = (x % 6 == 0) ? 1.0f : 0.75f;
    }
  }
  for (int y = 0; y < GRID_Y; ++y) {
    for (int x = 0; x < GRID_X; ++x) {
      const auto v = static_cast<uint16_t>(y * columns + x);
      const auto right = static_cast<uint16_t>(v + 1);
      const auto up = static_cast<uint16_t>(v + columns);
      const auto diagonal = static_cast<uint16_t>(up + 1);
      // Both triangles run the same way round: the first quad gives 0, 1, 52 and 0, 52, 51.
      for (const auto& corners :
           {std::array<uint16_t, 3>{v, right, diagonal}, std::array<uint16_t, 3>{v, diagonal, up}}) {
        Face face;
        face.used = 1;
        face.cornerCount = 3;
        for (int c = 0; c < 3; ++c) face.corners[c] = {corners[c], corners[c], corners[c], corners[c]};
        r.faces.push_back(face);
      }
    }
  }
  r.faceCount = static_cast<int32_t>(r.faces.size());
  r.groupCount = 1;
  SetGroupDefaults(r.groups[0], 0);
  r.boneCount = BONES;
  r.keyListLength = 1;
  for (int b = 0; b < BONES; ++b) {
    r.bones[b].parent = b > 1 ? b - 1 : 0;
    r.boneRest[b].position = {b == 1 ? 0.0f : segment, 0.0f, 0.0f};
    MotionKeyList list;
    // The last key is at frame 40, so frames 41 to 59 of the motion lie beyond it.
    list.keys = {TurnKey(0, 0.0f), TurnKey(20, 0.3f), TurnKey(40, -0.3f)};
    list.count = list.capacity = 3;
    r.bones[b].keyLists.assign(1, list);
  }
  r.motions[0].frameCount = FRAMES;
  r.animated = 1;
  r.drawMode = drawMode;
  r.drawModeChanged = 1;
  BuildSlotRestMatrices(r, *model.resources);
  // Comes last because the rebuild reads the faces, skin and draw mode set above.
  Rebuild(model);
}

void BM_PoseAndDeform(benchmark::State& state) {
  SkinnedModel model;
  BuildModel(model, static_cast<int>(state.range(0)));
  ModelRecord& record = *model.record;
  for (auto _ : state) {
    // Wraps from frame 59 to 0, so successive iterations evaluate different poses.
    record.currentFrame = (record.currentFrame + 1) % FRAMES;
    BuildBonePoses(record, *model.resources);
    DeformModel(record, *model.resources);
    WriteDeformedModelBuffers(nullptr, record, model.resources->buffers, *model.buffers);
    benchmark::DoNotOptimize(record.deformedPositions.data());
  }
  state.SetItemsProcessed(state.iterations() * record.faceCount);
}
BENCHMARK(BM_PoseAndDeform)->ArgName("drawMode")->DenseRange(0, 3);

void BM_RebuildBuffers(benchmark::State& state) {
  SkinnedModel model;
  BuildModel(model, static_cast<int>(state.range(0)));
  // BuildModel has already built the buffers once, so each pass, the first included, also pays for
  // releasing a filled set.
  for (auto _ : state) Rebuild(model);
}
BENCHMARK(BM_RebuildBuffers)->ArgName("drawMode")->DenseRange(1, 3);

}  // namespace
}  // namespace kq
