// The MX importer: axes and corner order, colours, texture coordinates divided by the texture size,
// texture entries per material name, group numbers, and blocks cut short.
#include "importers/mx_importer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/fixed_text.h"
#include "formats/image_slots.h"
#include "support/mx_writer.h"
#include "unit/formats/texture/image_files.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::MxModel;
using testing::MxQuadData;

// Import gives back the record instead of a success flag, so the tests judge an import by its
// contents. Images that the materials name have to be written before the call, because the import
// looks up their sizes.
struct MxTest : testing::ImporterTest {
  const ModelRecord& Import(const MxModel& model, const std::string& name = "model.mx") {
    Write(name, testing::WriteMx(model));
    ImportMx(*player, 0, name, FileBytes(name));
    return Record();
  }
};

// No two coordinates are equal, so a swapped corner or axis shows up as a wrong number. The
// normals point along different axes or directions for the same reason.
MxQuadData DistinctQuad() {
  MxQuadData q = testing::MakeMxQuad(0, 0);
  q.vertices = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  q.normals = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}}};
  // Red, green and blue are the bytes 0x10, 0x20 and 0x30 from high to low. The top byte is 0
  // while the test expects an alpha of 255, so alpha is not taken from it.
  q.colour = 0x00102030;
  return q;
}

TEST_F(MxTest, CornersTakeVerticesAndNormalsBackwardsWithYAndZNegated) {
  MxModel model;
  model.quads = {DistinctQuad()};
  model.names = {"wood"};
  const ModelRecord& r = Import(model);
  ASSERT_EQ(r.faceCount, 1);
  // Each quad owns four entries in every one of these tables, starting at 0; no shared entry comes
  // first, unlike in the MQO records.
  EXPECT_EQ(r.vertexCount, 4);
  EXPECT_EQ(r.normalCount, 4);
  EXPECT_EQ(r.colorCount, 4);
  EXPECT_EQ(r.uvCount, 4);
  const Face& face = r.faces[0];
  EXPECT_EQ(face.used, 1);
  EXPECT_EQ(face.cornerCount, 4);
  // Corner k takes vertex 3 - k of the file: corner 0 is (10, 11, 12), stored as (10, -11, -12).
  const float vertices[4][3] = {{10, -11, -12}, {7, -8, -9}, {4, -5, -6}, {1, -2, -3}};
  // The same reversal applies here: corner 0 takes the last normal, (0, -1, 0), which becomes (0,
  // 1, 0). Negating a zero gives -0, which still compares equal to 0.
  const float normals[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(face.corners[k].vertex, k);
    EXPECT_EQ(face.corners[k].normal, k);
    EXPECT_EQ(face.corners[k].color, k);
    EXPECT_EQ(face.corners[k].uv, k);
    EXPECT_FLOAT_EQ(r.positions[k].x, vertices[k][0]) << k;
    EXPECT_FLOAT_EQ(r.positions[k].y, vertices[k][1]) << k;
    EXPECT_FLOAT_EQ(r.positions[k].z, vertices[k][2]) << k;
    EXPECT_FLOAT_EQ(r.normals[k].x, normals[k][0]) << k;
    EXPECT_FLOAT_EQ(r.normals[k].y, normals[k][1]) << k;
    EXPECT_FLOAT_EQ(r.normals[k].z, normals[k][2]) << k;
    EXPECT_FLOAT_EQ(r.colors[k].r, 0x10);
    EXPECT_FLOAT_EQ(r.colors[k].g, 0x20);
    EXPECT_FLOAT_EQ(r.colors[k].b, 0x30);
    EXPECT_FLOAT_EQ(r.colors[k].a, 255);
  }
  EXPECT_EQ(r.useVertexColors, 1);
  EXPECT_EQ(r.drawModeChanged, 1);
  EXPECT_FLOAT_EQ(r.faces[0].normal.z, 0.0f);
}

// A 24-bit BMP of the given size, grey all over.
std::vector<uint8_t> GreyBmp(int width, int height) {
  testing::BmpFile bmp;
  bmp.width = width;
  bmp.height = height;
  // The tests look at the size of an image and never at its pixels, so one colour is enough.
  bmp.pixelData = testing::PackBmpColourRows(std::vector<uint32_t>(width * height, 0xFF808080u), width,
                                             height, 24, false);
  return testing::WriteBmp(bmp);
}

TEST_F(MxTest, TexelsAreDividedByTheSizeOfTheMaterialImage) {
  // The sizes differ, and the second image is not square, so dividing by the wrong image or by the
  // wrong side gives a different quotient.
  Write("a.bmp", GreyBmp(64, 64));
  Write("b.bmp", GreyBmp(128, 32));
  MxModel model;
  MxQuadData second = testing::MakeMxQuad(2, 0);
  // Divided by 128 and 32, the first pair becomes 0.25 and 0.5, the third 1 and 0.25, the last
  // 0.125 and 1. Texels keep their order in the file; the reversal of vertices and normals does
  // not apply to them.
  second.texels = {{{32, 16}, {0, 0}, {128, 8}, {16, 32}}};
  // Material 3 names an image that is not there: its coordinates become 0.
  model.quads = {testing::MakeMxQuad(0, 0), second, testing::MakeMxQuad(3, 1)};
  model.names = {"a", "", "b", "missing"};
  const ModelRecord& r = Import(model);
  const float expected[12][2] = {{0, 0},     {1, 0},      {1, 1}, {0, 1}, {0.25f, 0.5f}, {0, 0},
                                 {1, 0.25f}, {0.125f, 1}, {0, 0}, {0, 0}, {0, 0},        {0, 0}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(r.uvs[i].u, expected[i][0]) << "entry " << i;
    EXPECT_FLOAT_EQ(r.uvs[i].v, expected[i][1]) << "entry " << i;
  }
  // Named materials fill image slots 1, 2, 3 in order; the empty name takes none.
  float width = 0;
  float height = 0;
  // Two numberings run side by side. Image slots count the non-empty names, so "b" is in slot 2,
  // while texture entries go by material number, so "b" is entry 3 below.
  EXPECT_TRUE(ImageSlotSize(*player->images, 1, width, height));
  EXPECT_EQ(width, 64);
  EXPECT_TRUE(ImageSlotSize(*player->images, 2, width, height));
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 32);
  EXPECT_FALSE(ImageSlotSize(*player->images, 3, width, height));
  // Texture entries follow the material numbers: entry t + 1 for material t.
  EXPECT_EQ(r.textures[1].width, 64);
  EXPECT_EQ(r.textures[2].used, 0);
  EXPECT_EQ(FieldText(r.textures[3].name), "b.bmp");
  EXPECT_EQ(r.textures[3].height, 32);
  // The entry of the missing image is still in use and counted, although its image slot has no
  // size.
  EXPECT_EQ(r.textures[4].used, 1);
  EXPECT_EQ(r.textureCount, 5);
}

TEST_F(MxTest, MaterialNamesBecomeTextureEntriesInTheirOrder) {
  MxModel model;
  // The first argument is the material and the second the group. They are crossed here so that a
  // mix-up of the two would swap the expected texture numbers.
  model.quads = {testing::MakeMxQuad(1, 0), testing::MakeMxQuad(0, 1)};
  model.names = {"stone", "grass"};
  const ModelRecord& r = Import(model);
  EXPECT_EQ(r.groupCount, 2);
  EXPECT_EQ(r.textures[1].used, 1);
  EXPECT_EQ(FieldText(r.textures[1].name), "stone.bmp");
  EXPECT_EQ(r.textures[2].used, 1);
  EXPECT_EQ(FieldText(r.textures[2].name), "grass.bmp");
  EXPECT_EQ(r.textureCount, 3);
  // Each quadrilateral gives its group the texture of its material.
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_EQ(r.groups[0].textureIndex, 2);
  EXPECT_EQ(r.faces[1].group, 1);
  EXPECT_EQ(r.groups[1].textureIndex, 1);
}

TEST_F(MxTest, AnEmptyMaterialNameHasNoTextureAndTheOthersKeepTheirNumbers) {
  MxModel model;
  model.quads = {testing::MakeMxQuad(0, 0), testing::MakeMxQuad(1, 1)};
  model.names = {"", "grass"};
  const ModelRecord& r = Import(model);
  EXPECT_EQ(r.textures[1].used, 0);
  EXPECT_EQ(r.textures[2].used, 1);
  EXPECT_EQ(FieldText(r.textures[2].name), "grass.bmp");
  // Material 1 still maps to entry 2. Closing the gap left by the empty name would send this group
  // to the wrong entry.
  EXPECT_EQ(r.groups[1].textureIndex, 2);
}

TEST_F(MxTest, GroupCountCoversEveryGroupAFaceUses) {
  MxModel model;
  // The higher group comes first, so the count must be a running maximum: 5 + 1 = 6, and the later
  // group 0 must not lower it.
  model.quads = {testing::MakeMxQuad(0, 5), testing::MakeMxQuad(0, 0)};
  model.names = {"a"};
  EXPECT_EQ(Import(model).groupCount, 6);
  // Without names there are no materials, yet the count stays 6, so it comes from the faces and
  // not from the name list.
  model.names.clear();
  EXPECT_EQ(Import(model).groupCount, 6);
}

TEST_F(MxTest, NumbersOutsideTheTablesAreKeptInside) {
  MxModel model;
  // Group 128 and -1 go to group 0 untouched; material 7 and -1 have no texture.
  model.quads = {testing::MakeMxQuad(0, 128), testing::MakeMxQuad(0, -1), testing::MakeMxQuad(7, 2),
                 testing::MakeMxQuad(-1, 3)};
  model.names = {"a"};
  const ModelRecord& r = Import(model);
  ASSERT_EQ(r.faceCount, 4);
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_EQ(r.faces[1].group, 0);
  // Both quads sent to group 0 use material 0, which has a texture. The index stays 0, so a face
  // with a group out of range must not set the texture of the group it falls back to.
  EXPECT_EQ(r.groups[0].textureIndex, 0);
  EXPECT_EQ(r.faces[2].group, 2);
  EXPECT_EQ(r.groups[2].textureIndex, 0);
  EXPECT_EQ(r.groups[3].textureIndex, 0);
  // The highest group within range is 3, hence 4; the 128 adds nothing to the count.
  EXPECT_EQ(r.groupCount, 4);
  testing::ExpectIndicesInside(r);
}

TEST_F(MxTest, BlocksCutShortKeepTheWholeRecordsThatAreThere) {
  MxModel model;
  model.quads = {DistinctQuad(), DistinctQuad(), DistinctQuad()};
  model.names = {"a"};
  std::vector<uint8_t> bytes = testing::WriteMx(model);
  // Cut in the middle of the third quadrilateral: two remain, the names are gone.
  bytes.resize(32 + 60 + 2 * 168 + 100);
  Write("cut.mx", bytes);
  ImportMx(*player, 0, "cut.mx", FileBytes("cut.mx"));
  EXPECT_EQ(Record().faceCount, 2);
  EXPECT_EQ(Record().textures[1].used, 0);
  EXPECT_EQ(Record().groupCount, 1);

  // Sizes far beyond the file read nothing beyond it.
  model.sizeA = 0xFFFFFFF0u;
  Write("huge.mx", testing::WriteMx(model));
  ImportMx(*player, 0, "huge.mx", FileBytes("huge.mx"));
  // The three quads are in the file, but with a size like this none of them may be read.
  EXPECT_EQ(Record().faceCount, 0);
  testing::ExpectIndicesInside(Record());
}

TEST_F(MxTest, FileWithoutAHeaderLeavesTheEmptyModel) {
  // The header takes 32 bytes, so this file is one byte short of it.
  Write("short.mx", std::string(31, '\0'));
  ImportMx(*player, 0, "short.mx", FileBytes("short.mx"));
  testing::ExpectEmptyFullCapacityModel(Record());
  // A file that cannot be read never reaches the importer: the load fails before it.
  EXPECT_FALSE(LoadModelFile(*player, 0, "absent.mx"));
}

TEST_F(MxTest, MoreQuadrilateralsThanTheRecordHoldsAreCut) {
  MxModel model;
  // Three quads too many show that the reader stops at the limit instead of writing on. Each quad
  // brings four vertices of its own, so the vertex table is expected to be full as well.
  model.quads.assign(MAX_FACES + 3, testing::MakeMxQuad(0, 0));
  const ModelRecord& r = Import(model);
  EXPECT_EQ(r.faceCount, MAX_FACES);
  EXPECT_EQ(r.vertexCount, MAX_VERTICES);
  testing::ExpectIndicesInside(r);
}

}  // namespace
}  // namespace kq
