// The drawn-frame deformation of one full-capacity model (10 000 quads, 40 000 vertices, 128 bones,
// every vertex weighted between two bones) in draw modes 0 and 3, also after a frame's idle pause,
// and the bone poses of 64 slots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "animation/motion_playback.h"
#include "app/app_state.h"
#include "app/step_animations.h"
#include "formats/model_record.h"
#include "scene/model_slots.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

constexpr int QUADS_X = 100;  // a sheet of 100 x 100 quads with four vertices each
constexpr int QUADS_Z = 100;
constexpr int REGIONS_X = 8;  // 8 x 16 bone regions; faces straddling two regions disagree
constexpr int REGIONS_Z = 16;
constexpr int BONES = MAX_BONES;
constexpr int FRAMES = 60;

BoneKey PoseKey(int frame, float angle, float lift) {
  BoneKey key;
  key.frame = frame;
  key.position = {0.0f, lift, 0.0f};
  key.rotation = {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
  key.scale = {1.0f, 1.0f, 1.0f};
  return key;
}

// Bones in one chain (each the parent of the next), three keys each over a 60-frame motion.
void SetUpBones(ModelRecord& r) {
  r.boneCount = BONES;
  r.motionCount = 1;
  r.keyListLength = 1;
  r.motions[0].used = 1;
  r.motions[0].frameCount = FRAMES;
  for (int b = 0; b < BONES; ++b) {
    r.bones[b].parent = b > 1 ? b - 1 : 0;
    r.boneRest[b].position = {b == 0 ? 0.0f : 0.75f, 0.0f, 0.0f};
    MotionKeyList list;
    const float phase = 0.05f * static_cast<float>(b);
    list.keys = {PoseKey(0, phase, 0.0f), PoseKey(20, 0.2f + phase, 0.5f), PoseKey(40, -0.2f, 0.25f)};
    list.count = list.capacity = 3;
    r.bones[b].keyLists.assign(1, list);
  }
}

int RegionBone(float x, float z) {
  const int rx = std::clamp(static_cast<int>(x * REGIONS_X / QUADS_X), 0, REGIONS_X - 1);
  const int rz = std::clamp(static_cast<int>(z * REGIONS_Z / QUADS_Z), 0, REGIONS_Z - 1);
  return std::min(1 + rz * REGIONS_X + rx, BONES - 1);
}

// The sheet in the x-z plane, each vertex bound to its region's bone and the next with a weight
// strictly between 0 and 1; groups of two region rows keep every group within 32 bone pairs.
void BuildSheet(ModelRecord& r) {
  const int vertices = 4 * QUADS_X * QUADS_Z;
  r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(vertices);
  r.positions.resize(vertices);
  r.normals.assign(vertices, Vec3{0, 1, 0});
  r.colors.assign(vertices, Color4{200, 180, 160, 255});
  r.uvs.resize(vertices);
  r.skin.resize(vertices);
  r.deformedPositions.resize(vertices);
  r.vertexNormals.resize(vertices);
  r.faces.clear();
  r.faces.reserve(QUADS_X * QUADS_Z);
  const float cornerX[4] = {0, 0, 1, 1};
  const float cornerZ[4] = {0, 1, 1, 0};
  for (int qz = 0; qz < QUADS_Z; ++qz) {
    for (int qx = 0; qx < QUADS_X; ++qx) {
      Face face;
      face.used = 1;
      face.cornerCount = 4;
      face.group = qz * REGIONS_Z / QUADS_Z / 2;
      for (int c = 0; c < 4; ++c) {
        const auto v = static_cast<uint16_t>(r.faces.size() * 4 + c);
        const float x = static_cast<float>(qx) + cornerX[c];
        const float z = static_cast<float>(qz) + cornerZ[c];
        r.positions[v] = {x, 0.1f * std::sin(x * 0.3f), z};
        r.uvs[v] = {x / QUADS_X, z / QUADS_Z};
        const int bone = RegionBone(std::min(x, QUADS_X - 0.5f), std::min(z, QUADS_Z - 0.5f));
        r.skin[v].bone1 = static_cast<uint16_t>(bone);
        r.skin[v].bone2 = static_cast<uint16_t>(bone + 1 < BONES ? bone + 1 : 1);
        r.skin[v].weight = 0.2f + 0.6f * static_cast<float>((qx + qz) % 7) / 6.0f;
        face.corners[c] = {v, v, v, v};
      }
      r.faces.push_back(face);
    }
  }
  r.faceCount = static_cast<int32_t>(r.faces.size());
  r.groupCount = REGIONS_Z / 2;
  for (int g = 0; g < r.groupCount; ++g) SetGroupDefaults(r.groups[g], g);
  SetUpBones(r);
  r.animated = 1;
}

// DeformModels on a player holding the full-capacity sheet alone, in `drawMode` (3 bypasses the
// face limit that would otherwise turn a request for 2 into 3). With `idle`, the untimed pause a
// frame leaves between two deformations comes before each one, so the workers have gone to sleep.
void DeformFullCapacity(benchmark::State& state, bool idle) {
  testing::TempDir dir;
  testing::TestApp app(dir.Path());
  app->skinningLevel = 6;
  Model3_Init(*app->models, 0);
  ModelRecord& record = *SlotRecord(*app->models, 0);
  BuildSheet(record);
  SetModelDrawMode(*app->models, app->skinningLevel, 0, static_cast<int>(state.range(0)));
  BuildRestMatrices(*app->models);
  DeformModels(*app);  // builds the mode's buffers once
  for (auto _ : state) {
    if (idle) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      state.ResumeTiming();
    }
    record.currentFrame = (record.currentFrame + 1) % FRAMES;
    DeformModels(*app);
    benchmark::DoNotOptimize(record.deformedPositions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * record.vertexCount);
}

void BM_DeformModelsFullCapacity(benchmark::State& state) { DeformFullCapacity(state, false); }
BENCHMARK(BM_DeformModelsFullCapacity)->ArgName("drawMode")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_DeformModelsFullCapacityAfterIdle(benchmark::State& state) { DeformFullCapacity(state, true); }
BENCHMARK(BM_DeformModelsFullCapacityAfterIdle)->ArgName("drawMode")->Arg(0)->Unit(benchmark::kMicrosecond);

// BuildBonePoses over 64 occupied slots of 128 keyed bones each.
void BM_BuildBonePoses64Slots(benchmark::State& state) {
  testing::TempDir dir;
  testing::TestApp app(dir.Path());
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    Model3_Init(*app->models, slot);
    SetUpBones(*SlotRecord(*app->models, slot));
    SlotRecord(*app->models, slot)->currentFrame = slot % FRAMES;
  }
  BuildRestMatrices(*app->models);
  for (auto _ : state) {
    for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
      ModelRecord& record = *SlotRecord(*app->models, slot);
      record.currentFrame = (record.currentFrame + 1) % FRAMES;
    }
    BuildBonePoses(*app->models);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * MAX_MODEL_SLOTS * BONES);
}
BENCHMARK(BM_BuildBonePoses64Slots)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kq
