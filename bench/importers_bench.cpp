// The five model importers and the X loader on the sample files and on generated 10 000-face
// files, each into a fresh slot the way a load does it; DXF, LWO and X side by side with Assimp
// reading the same files.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <array>
#include <assimp/Importer.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "app/loading/import_loading.h"
#include "app/loading/x_loading.h"
#include "scene/model_slots.h"
#include "support/dxf_writer.h"
#include "support/lwo_writer.h"
#include "support/mqo_writer.h"
#include "support/mx_writer.h"
#include "support/rok_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/x_writer.h"

namespace kq {
namespace {

// Writes grid models of 10 000 faces in six formats and times how long each takes to load, with
// Assimp reading the same file where it can. RegisterAll runs during static initialisation and
// tries every sample file once; samples that leave no faces get no benchmark. The generated files
// are made later, when the first benchmark that needs them calls Generated(). RunImport loads a
// file once to see that it works, then times passes of reading and importing into slot 0 of one
// player.
constexpr int GENERATED_FACES = 10000;

// A (columns + 1) x (rows + 1) grid of points in the z = 0 plane, row by row.
std::array<float, 3> GridPoint(int column, int row) {
  // The third coordinate runs from 0 to 6, so the surface is bumpy: column 3, row 4 gives 1.5, 1.0
  // and 12 % 7 = 5.
  return {static_cast<float>(column) * 0.5f, static_cast<float>(row) * 0.25f,
          static_cast<float>((column * row) % 7)};
}

std::string RokGrid() {
  // 100 x 50 quads, each split into two triangles over its own three edges.
  testing::RokModel model;
  constexpr int COLUMNS = 100;
  constexpr int ROWS = 50;
  for (int row = 0; row <= ROWS; ++row) {
    for (int column = 0; column <= COLUMNS; ++column) {
      auto p = GridPoint(column, row);
      model.points.push_back({p[0], p[1], p[2]});
    }
  }
  // Point numbers start at 1, with 101 points to a row: (0, 0) is 1 and the last corner, (100,
  // 50), is 5151, the size of the point list.
  auto point = [](int column, int row) { return row * (COLUMNS + 1) + column + 1; };
  for (int row = 0; row < ROWS; ++row) {
    for (int column = 0; column < COLUMNS; ++column) {
      int a = point(column, row);
      int b = point(column + 1, row);
      int c = point(column + 1, row + 1);
      int d = point(column, row + 1);
      // Edge numbers start at 1 too, and each quad adds five. Quad 0 owns edges 1 to 5: its
      // triangles use 1, 2, 3 and 3, 4, 5, sharing the diagonal. Neighbouring quads repeat their
      // common border, which makes 25 000 edges. This must be read before the pushes below.
      auto first = static_cast<int32_t>(model.edges.size()) + 1;
      model.edges.push_back({a, b});
      model.edges.push_back({b, c});
      model.edges.push_back({c, a});
      model.edges.push_back({c, d});
      model.edges.push_back({d, a});
      model.faces.push_back({{first, first + 1, first + 2}, 1 + (row % 13)});
      model.faces.push_back({{first + 2, first + 3, first + 4}, 1 + (column % 13)});
    }
  }
  model.palette = testing::MakeRokPalette();
  return testing::WriteRok(model);
}

std::vector<uint8_t> MxGrid() {
  testing::MxModel model;
  model.names = {"grid"};
  // This loop and the one in DxfGrid take their size from GENERATED_FACES; the other grids reach
  // 10 000 through their own bounds, so changing the constant alone would leave the files unequal.
  for (int q = 0; q < GENERATED_FACES; ++q) {
    testing::MxQuadData quad = testing::MakeMxQuad(0, static_cast<int16_t>(q % 4));
    auto p = GridPoint(q % 100, q / 100);
    // Moves a ready-made quad to its grid place. Every quad carries its own four vertices, so
    // nothing is shared between neighbours.
    for (auto& v : quad.vertices) {
      for (int axis = 0; axis < 3; ++axis) v[axis] += p[axis];
    }
    model.quads.push_back(quad);
  }
  return testing::WriteMx(model);
}

std::string MqoGrid() {
  // Four objects of 50 x 50 textured quads (2601 vertices each).
  testing::MqoDocument document;
  document.materials = {{"a", "1.000 0.500 0.250 1.000", "C:\\textures\\a.bmp"},
                        {"b", "0.250 0.500 1.000 1.000", ""}};
  for (int o = 0; o < 4; ++o) {
    testing::MqoObject object;
    object.name = "part" + std::to_string(o);
    for (int row = 0; row <= 50; ++row) {
      // Each object starts on the row where the one before it ended: part1 begins at grid row 50,
      // so the four parts form one long strip.
      for (int column = 0; column <= 50; ++column) object.vertices.push_back(GridPoint(column, row + 50 * o));
    }
    for (int row = 0; row < 50; ++row) {
      for (int column = 0; column < 50; ++column) {
        // Vertex numbers start at 0 again in each object, with 51 to a row. Row 1, column 2 gives
        // a = 53 and the corners 53, 54, 105, 104; the two materials alternate like a chessboard.
        int a = row * 51 + column;
        object.faces.push_back(
            {{a, a + 1, a + 52, a + 51}, (row + column) % 2, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}});
      }
    }
    document.objects.push_back(object);
  }
  return testing::WriteMqo(document);
}

std::vector<uint8_t> LwoGrid() {
  testing::LwoModel model;
  model.surfaces = {{"Grid", std::array<uint8_t, 3>{200, 100, 50}},
                    {"Other", std::array<uint8_t, 3>{1, 2, 3}}};
  for (int row = 0; row <= 100; ++row) {
    for (int column = 0; column <= 100; ++column) model.points.push_back(GridPoint(column, row));
  }
  for (int row = 0; row < 100; ++row) {
    for (int column = 0; column < 100; ++column) {
      // The largest corner is 99 * 101 + 99 + 102 = 10200, which fits the 16-bit index; a grid of
      // 256 x 256 points would be the largest that does. The corners go round the opposite way to
      // those in MqoGrid, and surface numbers start at 1.
      auto a = static_cast<uint16_t>(row * 101 + column);
      model.polygons.push_back(
          {{a, static_cast<uint16_t>(a + 101), static_cast<uint16_t>(a + 102), static_cast<uint16_t>(a + 1)},
           static_cast<int16_t>(1 + (row + column) % 2),
           {}});
    }
  }
  return testing::WriteLwo(model);
}

std::string DxfGrid() {
  std::vector<testing::DxfPair> pairs;
  for (int q = 0; q < GENERATED_FACES; ++q) {
    int column = q % 100;
    int row = q / 100;
    // Each face spells out its four corners in full, as there is no point table to index.
    std::vector<testing::DxfPair> face =
        testing::Dxf3dFace({GridPoint(column, row), GridPoint(column + 1, row),
                            GridPoint(column + 1, row + 1), GridPoint(column, row + 1)});
    pairs.insert(pairs.end(), face.begin(), face.end());
  }
  testing::DxfStyle style;
  style.indentCodes = true;
  return testing::WriteDxf(pairs, style);
}

std::string XGrid() {
  // 100 x 50 quads, each written as two triangles, in one mesh of one frame.
  testing::XWriterFrame frame;
  frame.name = "Grid";
  frame.meshes = {testing::MakeXGrid(100, 50)};
  testing::XWriterFile file;
  file.frames = {frame};
  return testing::WriteXText(file);
}

// The generated files, written once for the whole run.
struct GeneratedFiles {
  GeneratedFiles() {
    std::string rok = RokGrid();
    std::string mqo = MqoGrid();
    std::string dxf = DxfGrid();
    dir.Write("grid.rok", rok);
    dir.Write("grid.mx", MxGrid());
    dir.Write("grid.mqo", mqo);
    dir.Write("grid.lwo", LwoGrid());
    dir.Write("grid.dxf", dxf);
    dir.Write("grid.x", XGrid());
  }
  // A member is constructed before the constructor's body runs, so the folder exists by the first
  // Write.
  testing::TempDir dir;
};

// The static is built on the first call and kept, so a run filtered down to sample files never
// generates anything. Benchmarks call this while preparing, ahead of their timed loop.
GeneratedFiles& Generated() {
  static GeneratedFiles files;
  return files;
}

using Import = void (*)(AppState&, int, std::string_view);

void RunImport(benchmark::State& state, const std::string& directory, const std::string& name,
               Import import) {
  testing::TestApp player(directory);
  import(*player, 0, name);
  // An import reports no result, so the slot is examined instead: no record or no faces means the
  // load failed, and timing it would measure only the refusal.
  const ModelRecord* record = SlotRecord(*player->models, 0);
  if (record == nullptr || record->faceCount == 0) {
    state.SkipWithError(("nothing loaded from " + name).c_str());
    return;
  }
  for (auto _ : state) {
    import(*player, 0, name);
    benchmark::DoNotOptimize(SlotRecord(*player->models, 0));
  }
  state.counters["faces"] = static_cast<double>(SlotRecord(*player->models, 0)->faceCount);
}

// Flag 0 asks Assimp for no post-processing, leaving the plain read. The importer owns the scene
// and frees it on the next ReadFile, so the faces are counted before the loop; that freeing is
// part of the time, as replacing the slot's record is for ours.
void RunAssimp(benchmark::State& state, const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  if (scene == nullptr) {
    state.SkipWithError(("Assimp cannot read " + path).c_str());
    return;
  }
  unsigned faces = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  for (auto _ : state) benchmark::DoNotOptimize(importer.ReadFile(path, 0));
  state.counters["faces"] = faces;
}

// Each import reads its file through the player's file system, as a load does.
std::vector<uint8_t> ReadModel(AppState& app, std::string_view name) {
  std::vector<uint8_t> bytes;
  app.files->ReadFile(name, bytes);
  return bytes;
}

// This and the wrappers below give every importer the same signature, so one table of function
// pointers can drive them all, and they put the file read inside the timed call.
void ImportRokFile(AppState& app, int slot, std::string_view name) {
  ImportRok(app, slot, name, ReadModel(app, name));
}
void ImportMxFile(AppState& app, int slot, std::string_view name) {
  ImportMx(app, slot, name, ReadModel(app, name));
}
void ImportMqoFile(AppState& app, int slot, std::string_view name) {
  ImportMqo(app, slot, name, ReadModel(app, name));
}
void ImportLwoFile(AppState& app, int slot, std::string_view name) {
  ImportLwo(app, slot, name, ReadModel(app, name));
}
void ImportDxfFile(AppState& app, int slot, std::string_view name) {
  ImportDxf(app, slot, name, ReadModel(app, name));
}
void LoadXFile(AppState& app, int slot, std::string_view name) { LoadXModel(app, slot, name, ReadModel(app, name)); }

struct Format {
  // Serves as the suffix of the generated file and as the name of the sample folder.
  const char* extension;
  Import import;
  bool assimpReads;
};

constexpr Format FORMATS[] = {{"rok", ImportRokFile, false},
                              {"mx", ImportMxFile, false},
                              {"mqo", ImportMqoFile, false},
                              {"lwo", ImportLwoFile, true},
                              {"dxf", ImportDxfFile, true},
                              {"x", LoadXFile, true}};

std::string SamplesDir() { return std::filesystem::path(KQ_SAMPLES_DIR).lexically_normal().string(); }

// What every importer pays before reading a byte: a fresh full-capacity record in the slot, the
// one it replaces freed.
void RunFreshRecord(benchmark::State& state) {
  testing::TestApp player(Generated().dir.Path());
  for (auto _ : state) {
    // Set again on every pass, so each Model3_Init is preceded by the request for full capacity.
    SetFullCapacityFlag(*player->models);
    Model3_Init(*player->models, 0);
    benchmark::DoNotOptimize(SlotRecord(*player->models, 0));
  }
}

void RegisterAll() {
  benchmark::RegisterBenchmark("Ours/fresh-full-capacity-record", RunFreshRecord)
      ->Unit(benchmark::kMillisecond);
  for (const Format& format : FORMATS) {
    std::string name = std::string("grid.") + format.extension;
    // Captures by value, because the closure runs long after this loop's variables are gone.
    benchmark::RegisterBenchmark(("Ours/generated/" + name).c_str(), [format, name](benchmark::State& state) {
      RunImport(state, Generated().dir.Path(), name, format.import);
    })->Unit(benchmark::kMillisecond);
    if (format.assimpReads) {
      benchmark::RegisterBenchmark(("Assimp/generated/" + name).c_str(), [name](benchmark::State& state) {
        RunAssimp(state, Generated().dir.File(name));
      })->Unit(benchmark::kMillisecond);
    }
    std::filesystem::path folder = std::filesystem::path(SamplesDir()) / format.extension;
    std::error_code error;
    // With the error code, a missing folder gives an empty range instead of an exception, and the
    // format keeps just its generated file.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      std::string file = entry.path().filename().string();
      std::string label = std::string(format.extension) + "/" + file;
      std::string directory = folder.string();
      // A separate player for each sample, discarded after the trial. This costs one load per file
      // at every start of the program, whichever benchmarks are selected.
      testing::TestApp probe(directory);
      format.import(*probe, 0, file);
      const ModelRecord* record = SlotRecord(*probe->models, 0);
      if (record == nullptr || record->faceCount == 0) continue;  // refused: nothing to time
      benchmark::RegisterBenchmark(("Ours/sample/" + label).c_str(), [format, directory,
                                                                      file](benchmark::State& s) {
        RunImport(s, directory, file, format.import);
      })->Unit(benchmark::kMicrosecond);
      if (format.assimpReads) {
        std::string path = entry.path().string();
        benchmark::RegisterBenchmark(("Assimp/sample/" + label).c_str(), [path](benchmark::State& s) {
          RunAssimp(s, path);
        })->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

// RegisterAll returns nothing, so the comma supplies the value that lets an initialiser call it
// before main.
const bool REGISTERED = (RegisterAll(), true);

}  // namespace
}  // namespace kq
