// The X reader side by side with Assimp's X importer on the same bytes (ours/... and assimp/...):
// every X sample file and a generated 10 000-face model as text, binary and compressed.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/x_file_reader.h"
#include "support/x_writer.h"

namespace {

void ReadOurs(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  kq::XMesh mesh;
  for (auto _ : state) {
    if (kq::ReadXFile(bytes, mesh) != kq::XReadResult::Ok) state.SkipWithError("not read");
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void ReadAssimp(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  Assimp::Importer importer;
  for (auto _ : state) {
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (scene == nullptr) state.SkipWithError("not read");
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// A 100 x 50 grid of quads split into 10 000 triangles, with a normal per corner the way exporters
// write them (one per position, shared by the faces around it) and texture coordinates.
kq::testing::XWriterFile GeneratedModel() {
  kq::testing::XWriterMesh grid = kq::testing::MakeXGrid(100, 50);
  for (size_t p = 0; p < grid.positions.size(); ++p) {
    grid.positions[p].y = 0.01f * static_cast<float>(p % 7);
    grid.normals.push_back({0.0f, 1.0f, 0.001f * static_cast<float>(p % 5)});
  }
  kq::testing::XWriterMaterial material;
  material.texture = "grid.bmp";
  grid.materials = {material};
  kq::testing::XWriterFrame frame;
  frame.name = "Root";
  frame.hasMatrix = true;
  frame.meshes = {grid};
  kq::testing::XWriterFile file;
  file.templates = true;
  file.frames = {frame};
  return file;
}

void RegisterPair(const std::string& name, std::vector<uint8_t> bytes) {
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  benchmark::RegisterBenchmark(("ours/" + name).c_str(),
                               [shared](benchmark::State& s) { ReadOurs(s, *shared); });
  benchmark::RegisterBenchmark(("assimp/" + name).c_str(),
                               [shared](benchmark::State& s) { ReadAssimp(s, *shared); });
}

// Registered before main runs the benchmarks.
const bool REGISTERED = [] {
  std::filesystem::path samples = std::filesystem::path(KQ_SAMPLES_DIR) / "x";
  if (std::filesystem::is_directory(samples)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      RegisterPair(path.filename().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                                  std::istreambuf_iterator<char>()));
    }
  }
  kq::testing::XWriterFile model = GeneratedModel();
  std::string text = kq::testing::WriteXText(model);
  RegisterPair("generated_10000_faces_text", std::vector<uint8_t>(text.begin(), text.end()));
  RegisterPair("generated_10000_faces_binary", kq::testing::WriteXBinary(model));
  RegisterPair("generated_10000_faces_compressed", kq::testing::CompressX(kq::testing::WriteXBinary(model)));
  return true;
}();

}  // namespace
