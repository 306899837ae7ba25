// Loading a 10 000-face KQP model into a slot through the load-model-file operation: reading,
// normals, the animation flag, rest matrices and the automatic binding of half its vertices; once
// into one slot and into all 64 in turn.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/app_state.h"
#include "app/loading/model_loading.h"
#include "scene/model_slots.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

constexpr int QUADS = 100;  // 100 x 100 quads of four vertices each
constexpr int BONES = 32;
constexpr int MOTIONS = 2;

testing::KqpModel BigModel() {
  testing::KqpModel model;
  for (int qz = 0; qz < QUADS; ++qz) {
    for (int qx = 0; qx < QUADS; ++qx) {
      testing::KqpFace face;
      face.group = qz / 13;
      const float cx[4] = {0, 0, 1, 1};
      const float cz[4] = {0, 1, 1, 0};
      for (int c = 0; c < 4; ++c) {
        const auto v = static_cast<uint16_t>(model.positions.size());
        const float x = static_cast<float>(qx) + cx[c];
        const float z = static_cast<float>(qz) + cz[c];
        model.positions.push_back({x, std::sin(x * 0.2f), z});
        model.normals.push_back({0, 1, 0});
        model.colors.push_back({200, 150, 100, 255});
        model.uvs.push_back({x / QUADS, z / QUADS});
        testing::KqpSkin skin;
        skin.bone1 = static_cast<uint16_t>(1 + qx * (BONES - 1) / QUADS);
        skin.bone2 = static_cast<uint16_t>(skin.bone1 > 1 ? skin.bone1 - 1 : 1);
        skin.weight = 0.6f;
        skin.autoBind = (qx + qz) % 2;
        model.skin.push_back(skin);
        face.corners.push_back({v, v, v, v});
      }
      model.faces.push_back(face);
    }
  }
  for (int g = 0; g < 8; ++g) model.groups.push_back({});
  for (int m = 0; m < MOTIONS; ++m) model.motions.push_back({1, "motion", 60});
  for (int b = 0; b < BONES; ++b) {
    testing::KqpBone bone;
    bone.name = "bone";
    bone.parent = b > 1 ? b - 1 : 0;
    bone.restPosition = {b == 0 ? 0.0f : 3.0f, 0, 0};
    for (int m = 0; m < MOTIONS; ++m) bone.keyLists.push_back({{0}, {30, {0, 1, 0}}, {45}});
    model.bones.push_back(bone);
  }
  return model;
}

void BM_LoadKqp10000Faces(benchmark::State& state) {
  testing::TempDir dir;
  dir.Write("big.kqp", testing::WriteKqp(BigModel()));
  testing::TestApp app(dir.Path());
  for (auto _ : state) {
    Model3_Init(*app->models, 0);
    LoadModelFile(*app, 0, "big.kqp");
    benchmark::DoNotOptimize(SlotRecord(*app->models, 0));
  }
  state.counters["faces"] = SlotRecord(*app->models, 0)->faceCount;
}
BENCHMARK(BM_LoadKqp10000Faces)->Unit(benchmark::kMillisecond);

// The same model loaded into each of the 64 slots in turn, as a scene filling every slot does.
void BM_LoadKqp10000FacesInto64Slots(benchmark::State& state) {
  testing::TempDir dir;
  dir.Write("big.kqp", testing::WriteKqp(BigModel()));
  testing::TestApp app(dir.Path());
  for (auto _ : state) {
    for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
      Model3_Init(*app->models, slot);
      LoadModelFile(*app, slot, "big.kqp");
    }
    benchmark::DoNotOptimize(SlotRecord(*app->models, MAX_MODEL_SLOTS - 1));
  }
  state.counters["loads"] = MAX_MODEL_SLOTS;
}
BENCHMARK(BM_LoadKqp10000FacesInto64Slots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kq
