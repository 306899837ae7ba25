// The X loader: the slot's record made with full capacity, scaled and whitened geometry in group 0,
// the texture entries of the textured materials, the caps, and files that cannot be loaded.
#include "formats/x_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/cp932.h"
#include "base/fixed_text.h"
#include "formats/x_file_reader.h"
#include "app/loading/model_loading.h"
#include "app/loading/x_loading.h"
#include "scene/model_slots.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/x_writer.h"

namespace kq {
namespace {

using testing::XWriterFile;
using testing::XWriterMaterial;
using testing::XWriterMesh;

struct XLoaderTest : ::testing::Test {
  XLoaderTest() : player(dir.Path()) {}

  // Loads `name` into slot 0 the way a script does.
  const ModelRecord& Load(const std::string& name) {
    Model3_Init(*player->models, 0);
    EXPECT_TRUE(LoadModelFile(*player, 0, name));
    const ModelRecord* record = SlotRecord(*player->models, 0);
    EXPECT_NE(record, nullptr);
    return *record;
  }
  std::vector<uint8_t> Bytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(player.files.ReadFile(name, bytes)) << name;
    return bytes;
  }
  const ModelRecord& LoadText(const XWriterFile& file, const std::string& name = "model.x") {
    dir.Write(name, testing::WriteXText(file));
    return Load(name);
  }

  testing::TempDir dir;
  testing::TestApp player;
};

XWriterFile CubeFile() {
  XWriterFile file;
  file.meshes = {testing::MakeXCube(1)};
  return file;
}

XWriterMaterial Textured(const std::string& texture) {
  XWriterMaterial m;
  m.texture = texture;
  return m;
}

// What a fresh full-capacity record holds before anything is loaded into it.
void ExpectEmptyFullCapacityModel(const ModelRecord& r) {
  EXPECT_EQ(r.positions.size(), static_cast<size_t>(MAX_VERTICES));
  EXPECT_EQ(r.faces.size(), static_cast<size_t>(MAX_FACES));
  EXPECT_EQ(r.vertexCount, 0);
  EXPECT_EQ(r.faceCount, 0);
  EXPECT_EQ(r.textureCount, 1);
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.fileName)), "新規.KQP");
}

TEST_F(XLoaderTest, SideOneCubeBecomesSideFiveWhiteInGroupZero) {
  const ModelRecord& r = LoadText(CubeFile(), "Cube.X");
  EXPECT_EQ(FieldText(r.fileName), "Cube.X");
  ASSERT_EQ(r.vertexCount, 24);
  EXPECT_EQ(r.uvCount, 24);
  EXPECT_EQ(r.normalCount, 24);
  EXPECT_EQ(r.colorCount, 1);
  EXPECT_EQ(r.faceCount, 12);
  float low = 0, high = 0;
  for (int v = 0; v < r.vertexCount; ++v) {
    for (float c : {r.positions[v].x, r.positions[v].y, r.positions[v].z}) {
      EXPECT_FLOAT_EQ(std::fabs(c), 2.5f) << v;
      low = std::min(low, c);
      high = std::max(high, c);
    }
    EXPECT_EQ(r.colors[v].r + r.colors[v].g + r.colors[v].b + r.colors[v].a, 4 * 255.0f) << v;
  }
  EXPECT_EQ(high - low, 5.0f);
  // The normals are the file's, per vertex, and each corner names its vertex for all but colour.
  EXPECT_EQ(r.normals[0].z, -1.0f);
  for (int f = 0; f < r.faceCount; ++f) {
    const Face& face = r.faces[f];
    EXPECT_EQ(face.used, 1);
    EXPECT_EQ(face.cornerCount, 3);
    EXPECT_EQ(face.group, 0);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(face.corners[c].normal, face.corners[c].vertex);
      EXPECT_EQ(face.corners[c].uv, face.corners[c].vertex);
      EXPECT_EQ(face.corners[c].color, 0);
    }
  }
  EXPECT_EQ(r.faces[0].corners[1].vertex, 2);
  EXPECT_EQ(r.faces[1].corners[2].vertex, 1);
  // Face and vertex normals are not computed for X models.
  EXPECT_EQ(r.faces[0].normal.x + r.faces[0].normal.y + r.faces[0].normal.z, 0.0f);
  for (float c : r.modelColor) EXPECT_EQ(c, 255.0f);
  // No textured material: one texture entry, the group untextured in its default grey.
  EXPECT_EQ(r.textureCount, 1);
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_EQ(r.groups[0].textureIndex, 0);
  EXPECT_EQ(r.groups[0].color[0], 200.0f);
  EXPECT_EQ(r.groups[0].legacyParam, 0);
  // Automatic binding ran afterwards: every vertex on bone 1.
  EXPECT_EQ(r.skin[0].bone1, 1);
  EXPECT_EQ(r.boneCount, 2);
}

TEST_F(XLoaderTest, SecondAndThirdMaterialsTexturesFillEntriesOneAndTwo) {
  XWriterFile file = CubeFile();
  file.meshes[0].materials = {XWriterMaterial{}, Textured("second.bmp"), Textured("third.bmp")};
  const ModelRecord& r = LoadText(file);
  ASSERT_EQ(r.textureCount, 3);
  EXPECT_EQ(FieldText(r.textures[1].name), "second.bmp");
  EXPECT_EQ(FieldText(r.textures[2].name), "third.bmp");
  // Only entry 1 is used, by the one group that every face belongs to.
  EXPECT_EQ(r.textures[1].used, 1);
  EXPECT_EQ(r.textures[2].used, 0);
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_EQ(r.groups[0].textureIndex, 1);
  EXPECT_EQ(r.groups[0].legacyParam, 10);
  for (int f = 0; f < r.faceCount; ++f) EXPECT_EQ(r.faces[f].group, 0);
}

TEST_F(XLoaderTest, FilesThatCannotBeLoadedLeaveTheEmptyFullCapacityModel) {
  dir.Write("text.x", "not an X file at all");
  dir.Write("cut.x", testing::WriteXText(CubeFile()).substr(0, 200));
  dir.Write("empty.x", "");
  for (const char* name : {"text.x", "cut.x", "empty.x"}) {
    const ModelRecord& r = Load(name);
    ExpectEmptyFullCapacityModel(r);
    EXPECT_EQ(r.slotIndex, 0) << name;
  }
  EXPECT_TRUE(player.shell.messages.empty());
  // Straight to the loader: the failure codes.
  dir.Write("good.x", testing::WriteXText(CubeFile()));
  EXPECT_EQ(LoadXModel(*player, 5, "text.x", Bytes("text.x")), X_LOAD_REFUSED);
  ExpectEmptyFullCapacityModel(*SlotRecord(*player->models, 5));
  // A file that cannot be read never reaches the loader: the load fails before it.
  EXPECT_FALSE(LoadModelFile(*player, 5, "missing.x"));
  EXPECT_EQ(LoadXModel(*player, 5, "good.x", Bytes("good.x")), X_LOAD_OK);
  EXPECT_EQ(SlotRecord(*player->models, 5)->faceCount, 12);
  // The flag was spent on the loader's own record: the next plain record is plain.
  Model3_Init(*player->models, 6);
  EXPECT_TRUE(SlotRecord(*player->models, 6)->faces.empty());
}

// The converter on meshes larger than the record: counts saturate and no triangle points past the
// vertices kept.
TEST(XConvert, LargeMeshesAreCutToTheRecord) {
  XMesh mesh;
  mesh.vertices.resize(MAX_VERTICES + 10);
  for (size_t v = 0; v < mesh.vertices.size(); ++v) mesh.vertices[v].position.x = static_cast<float>(v);
  // 30000 triangles: 90000 indices, more than a 16-bit count holds. Triangle 1 uses a vertex beyond
  // the cut.
  for (uint16_t t = 0; t < 30000; ++t) {
    mesh.indices.insert(mesh.indices.end(), {t, static_cast<uint16_t>(t + 1), static_cast<uint16_t>(t + 2)});
  }
  mesh.indices[4] = static_cast<uint16_t>(MAX_VERTICES + 5);
  std::unique_ptr<ModelRecord> r = CreateModelRecord(RecordMode::FullCapacity);
  ConvertXMesh(mesh, "big.x", *r);
  EXPECT_EQ(r->vertexCount, MAX_VERTICES);
  EXPECT_EQ(r->positions[MAX_VERTICES - 1].x, 5.0f * (MAX_VERTICES - 1));
  EXPECT_EQ(r->faceCount, MAX_FACES - 1);
  EXPECT_EQ(r->faces[1].corners[0].vertex, 2);
  for (int f = 0; f < r->faceCount; ++f) {
    for (int c = 0; c < 3; ++c) ASSERT_LT(r->faces[f].corners[c].vertex, r->vertexCount);
  }
  // A plain record has no arrays to fill: nothing is written.
  std::unique_ptr<ModelRecord> plain = CreateModelRecord(RecordMode::Plain);
  ConvertXMesh(mesh, "big.x", *plain);
  EXPECT_EQ(plain->vertexCount, 0);
  EXPECT_EQ(plain->faceCount, 0);
}

TEST(XConvert, TextureNamesStopAtTheTableAndTheMaterialCap) {
  XMesh mesh;
  for (int m = 0; m < 200; ++m) {
    XMaterial material;
    material.textureFileName = "t" + std::to_string(m) + ".bmp";
    mesh.materials.push_back(material);
  }
  std::unique_ptr<ModelRecord> r = CreateModelRecord(RecordMode::FullCapacity);
  ConvertXMesh(mesh, "many.x", *r);
  // Entry 0 is never a texture: 127 names fit behind it, from the first 128 materials.
  EXPECT_EQ(r->textureCount, MAX_TEXTURES);
  EXPECT_EQ(FieldText(r->textures[1].name), "t0.bmp");
  EXPECT_EQ(FieldText(r->textures[MAX_TEXTURES - 1].name), "t126.bmp");
  EXPECT_EQ(r->faceCount, 0);
}

TEST_F(XLoaderTest, SampleFilesLoadLikeTheReaderReadsThem) {
  std::filesystem::path samples = std::filesystem::path(KQ_SAMPLES_DIR) / "x";
  ASSERT_TRUE(std::filesystem::is_directory(samples)) << "no X samples at " << samples;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    std::string path = entry.path().string();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(player.files.ReadFile(path, bytes)) << path;
    XMesh mesh;
    XReadResult read = ReadXFile(bytes, mesh);
    const ModelRecord& r = Load(path);
    if (read != XReadResult::Ok) {
      ExpectEmptyFullCapacityModel(r);
      continue;
    }
    ++files;
    EXPECT_EQ(r.vertexCount, std::min<size_t>(mesh.vertices.size(), MAX_VERTICES)) << path;
    EXPECT_EQ(r.faceCount, std::min<size_t>(mesh.indices.size() / 3, MAX_FACES)) << path;
    EXPECT_GT(r.faceCount, 0) << path;
    if (entry.path().filename() == "dxsdk_tiger.x") {
      EXPECT_EQ(FieldText(r.textures[1].name), "tiger.bmp");
      EXPECT_EQ(r.groups[0].textureIndex, 1);
    }
  }
  EXPECT_GE(files, 5);
}

}  // namespace
}  // namespace kq
