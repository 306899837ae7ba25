// The MQO importer: header check, scale and the negated z, material colours and texture names,
// the mirror flag, groups from object and material, texture coordinates, and what is left out.
#include "importers/mqo_importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "support/mqo_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::MqoDocument;
using testing::MqoFace;
using testing::MqoMaterial;
using testing::MqoObject;

// Import turns a described document into MQO text and passes it to ImportText, which writes the
// file and hands its bytes to ImportMqo for slot 0. Both return the importer's verdict, and the
// tests then look at the result through Record(). Tests that need text the writer does not produce
// edit the string and call ImportText themselves.
struct MqoTest : testing::ImporterTest {
  bool Import(const MqoDocument& document, const std::string& name = "model.mqo") {
    return ImportText(testing::WriteMqo(document), name);
  }
  bool ImportText(const std::string& text, const std::string& name = "model.mqo") {
    Write(name, text);
    return ImportMqo(*player, 0, name, FileBytes(name));
  }
};

// Makes one triangle per entry of materials, all on the same three vertices and without texture
// coordinates. An empty list gives an object with vertices and no faces, which some tests fill in
// by hand.
MqoObject Triangles(std::vector<int> materials) {
  MqoObject object;
  object.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (int m : materials) object.faces.push_back({{0, 1, 2}, m, {}});
  return object;
}

TEST_F(MqoTest, CubeIsScaledByATenthWithZNegated) {
  MqoDocument d;
  // An edge of 100 puts the corners at 50 on either side of the origin, so after the scale by a
  // tenth each |x| must be 5.
  d.objects = {testing::MakeMqoCube(100)};
  ASSERT_TRUE(Import(d, "cube.mqo"));
  const ModelRecord& r = Record();
  EXPECT_STREQ(r.fileName, "cube.mqo");
  ASSERT_EQ(r.vertexCount, 8);
  ASSERT_EQ(r.faceCount, 6);
  for (int i = 0; i < 8; ++i) {
    const auto& v = d.objects[0].vertices[i];
    EXPECT_FLOAT_EQ(r.positions[i].x, 0.1f * v[0]);
    EXPECT_FLOAT_EQ(r.positions[i].y, 0.1f * v[1]);
    // Z alone changes sign. The corner order checked below stays as in the file, so the importer
    // does not reverse faces to make up for the flip.
    EXPECT_FLOAT_EQ(r.positions[i].z, -0.1f * v[2]);
    EXPECT_FLOAT_EQ(std::fabs(r.positions[i].x), 5.0f);
  }
  for (int f = 0; f < 6; ++f) {
    const Face& face = r.faces[f];
    EXPECT_EQ(face.used, 1);
    EXPECT_EQ(face.cornerCount, 4);
    EXPECT_EQ(face.group, 0);
    for (int k = 0; k < 4; ++k) {
      // With a single object the file's vertex numbers are also the record's; a later object would
      // have an offset added.
      EXPECT_EQ(face.corners[k].vertex, d.objects[0].faces[f].vertices[k]);
      // Entry 0 of the coordinate and colour tables is shared by corners that have none of their
      // own, which is why both counts below are 1 and not 0.
      EXPECT_EQ(face.corners[k].uv, 0);
      EXPECT_EQ(face.corners[k].color, 0);
    }
    // Normals are computed after reading.
    const Vec3& n = face.normal;
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
  }
  EXPECT_EQ(r.colorCount, 1);
  EXPECT_FLOAT_EQ(r.colors[0].r, 255.0f);
  EXPECT_EQ(r.uvCount, 1);
  EXPECT_EQ(r.groups[0].legacyParam, 10);
  EXPECT_EQ(r.drawModeChanged, 1);
}

TEST_F(MqoTest, MaterialColoursAreReadAndScaledTo255) {
  MqoDocument d;
  // Each channel is multiplied by 255: 0.500 becomes 127.5, 0.250 becomes 63.75 and 0.750 becomes
  // 191.25.
  d.materials = {{"red", "1.000 0.500 0.000 1.000", ""}, {"half", "0.250 0.750 1.000 0.500", ""}};
  d.objects = {Triangles({0, 1})};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  const float expected[2][4] = {{255, 127.5f, 0, 255}, {63.75f, 191.25f, 255, 127.5f}};
  for (int g = 0; g < 2; ++g) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(r.groups[g].color[c], expected[g][c]) << g << " " << c;
  }
  // No material 2 exists, so its group keeps the default 200 and is not turned white.
  EXPECT_FLOAT_EQ(r.groups[2].color[0], 200.0f);
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_EQ(r.faces[1].group, 1);
}

TEST_F(MqoTest, MaterialLinesWithoutColourAreWhite) {
  std::string text = testing::WriteMqo({});
  // The chunk goes in before "Eof" because reading stops there. It announces two materials but
  // holds one line, so the reader meets the closing brace while it still expects a material.
  text.insert(text.find("Eof"), "Material 2 {\r\n\t\"plain\" shader(3)\r\n}\r\n");
  ASSERT_TRUE(ImportText(text));
  // Material 0 has no col(...); the list ends at "}", which also counts as material 1.
  EXPECT_FLOAT_EQ(Record().groups[0].color[1], 255.0f);
  EXPECT_FLOAT_EQ(Record().groups[1].color[1], 255.0f);
  // The closing brace stands in for one material at most: group 2 keeps the default 200.
  EXPECT_FLOAT_EQ(Record().groups[2].color[1], 200.0f);
}

// One path to try: name becomes part of the test's name, path is written into the material line,
// and stored is the text expected in the texture entry.
struct TexturePathCase {
  const char* name;
  std::string path;
  std::string stored;
};

class MqoTexturePathTest : public MqoTest, public ::testing::WithParamInterface<TexturePathCase> {};

TEST_P(MqoTexturePathTest, TextureFileNameKeepsWhatFollowsTheLastBackslash) {
  MqoDocument d;
  // The untextured material comes first so that the two ways of numbering differ: the textured one
  // is material 1 and still gets entry 1, where counting by material would give it entry 2.
  d.materials = {{"plain", "1.000 1.000 1.000 1.000", ""},
                 {"tex", "1.000 1.000 1.000 1.000", GetParam().path}};
  // The face uses material 0, so the texture entry must come from the material list and not from a
  // face that needs it.
  d.objects = {Triangles({0})};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  // Only materials with a texture take an entry, from 1 on.
  EXPECT_EQ(r.textureCount, 2);
  EXPECT_EQ(r.textures[1].used, 1);
  EXPECT_EQ(FieldText(r.textures[1].name), GetParam().stored);
}

// In the two-byte case a plain bytewise search for the last backslash would stop at the 0x5C
// inside the character and leave ".bmp". The names must be unique and made of letters, digits or
// underscores, as GoogleTest requires for parameter names.
INSTANTIATE_TEST_SUITE_P(
    Paths, MqoTexturePathTest,
    ::testing::Values(TexturePathCase{"DriveAndFolders", "C:\\models\\tex\\wood.bmp", "wood.bmp"},
                      TexturePathCase{"ForwardSlashes", "tex/sub/wood.bmp", "tex/sub/wood.bmp"},
                      TexturePathCase{"BareName", "wood.bmp", "wood.bmp"},
                      TexturePathCase{"SpacesAndParentheses", "C:\\my files\\wood (1).bmp", "wood (1).bmp"},
                      // 0x95 0x5C is one two-byte character, whose second byte is not a separator.
                      TexturePathCase{"TwoByteCharacterEndingInBackslashByte", "dir\\\x95\x5C.bmp",
                                      "\x95\x5C.bmp"}),
    [](const ::testing::TestParamInfo<TexturePathCase>& info) { return std::string(info.param.name); });

TEST_F(MqoTest, TexturedFacesGetOwnCoordinatesAndTheirObjectGroupTheTexture) {
  MqoDocument d;
  d.materials = {{"a", "1.000 1.000 1.000 1.000", "a.bmp"}, {"b", "1.000 1.000 1.000 1.000", "b.bmp"}};
  MqoObject object = Triangles({});
  // The faces name materials 1, 0, 0 in that order, so a group texture taken from the first face
  // differs from one taken from the last. The third face has no coordinates at all.
  object.faces = {{{0, 1, 2}, 1, {{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}}},
                  {{2, 1, 0}, 0, {{{0.7f, 0.8f}, {0.9f, 1.0f}, {0.0f, 0.5f}}}},
                  {{0, 2, 1}, 0, {}}};
  d.objects = {object};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  // Entry 0 is the shared one; two textured faces with three corners each add entries 1 to 6,
  // which makes 7.
  EXPECT_EQ(r.uvCount, 7);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r.faces[0].corners[k].uv, 1 + k);
    EXPECT_EQ(r.faces[1].corners[k].uv, 4 + k);
    EXPECT_EQ(r.faces[2].corners[k].uv, 0);
  }
  // Entry 2 is the second corner of the first face and entry 6 the third corner of the second.
  // Both v values arrive as written, without a flip.
  EXPECT_FLOAT_EQ(r.uvs[2].u, 0.3f);
  EXPECT_FLOAT_EQ(r.uvs[2].v, 0.4f);
  EXPECT_FLOAT_EQ(r.uvs[6].v, 0.5f);
  // The chunk's first face names the texture of the object's group.
  EXPECT_EQ(r.groups[0].textureIndex, 2);
  EXPECT_EQ(r.textureCount, 3);
}

TEST_F(MqoTest, TexturedFirstFaceOfMaterialsOutOfRangeKeepsTheGroupsTexture) {
  // The largest material a file can give, and the first past the textures, name no texture.
  for (int material : {2147483647, MAX_TEXTURES - 1}) {
    MqoDocument d;
    d.materials = {{"a", "1.000 1.000 1.000 1.000", "a.bmp"}};
    MqoObject object = Triangles({});
    object.faces = {{{0, 1, 2}, material, {{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}}}};
    d.objects = {object};
    ASSERT_TRUE(Import(d)) << material;
    EXPECT_EQ(Record().groups[0].textureIndex, 0) << material;
  }
}

TEST_F(MqoTest, MirrorMarksTheGroupOfTheObjectWhateverGroupsItsFacesUse) {
  MqoDocument d;
  // A face's group is the object's number plus its material: object 1 with material 2 lands in
  // group 3. The mirror flag goes by the object's number alone, so it belongs on group 1, which no
  // face here uses.
  MqoObject second = Triangles({2});
  second.mirror = true;
  d.objects = {Triangles({0}), second};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  EXPECT_EQ(r.groups[0].mirror, 0);
  EXPECT_EQ(r.groups[1].mirror, 1);
  EXPECT_EQ(r.groups[3].mirror, 0);
  EXPECT_EQ(r.faces[1].group, 3);
}

TEST_F(MqoTest, ObjectsShiftTheirMaterialGroupsAndNameTheirGroup) {
  MqoDocument d;
  MqoObject first = Triangles({0});
  first.name = "body";
  // Both objects use material 0, so only the object's number can separate their groups: 0 + 0 for
  // the first, 1 + 0 for the second.
  MqoObject second = Triangles({0, 0});
  second.name = "head";
  d.objects = {first, second};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.faceCount, 3);
  EXPECT_EQ(r.vertexCount, 6);
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_EQ(r.faces[1].group, 1);
  // The second object's vertex numbers count from its own first vertex.
  EXPECT_EQ(r.faces[1].corners[0].vertex, 3);
  EXPECT_EQ(FieldText(r.groups[0].name), "body");
  EXPECT_EQ(FieldText(r.groups[1].name), "head");
  EXPECT_EQ(r.groupCount, 2);
}

TEST_F(MqoTest, GroupCountCoversTheHighestGroupInEitherFaceOrder) {
  for (std::vector<int> materials :
       {std::vector<int>{0, 1}, std::vector<int>{1, 0}, std::vector<int>{2, 0, 0}}) {
    MqoDocument d;
    d.objects = {Triangles(materials)};
    ASSERT_TRUE(Import(d));
    const ModelRecord& r = Record();
    int highest = *std::max_element(materials.begin(), materials.end());
    // For {2, 0, 0} the count must be 3 even though the last face is in group 0; a count taken
    // from the last face would give 1.
    EXPECT_EQ(r.groupCount, highest + 1) << ::testing::PrintToString(materials);
    // Groups below the highest are set up even when no face uses them, such as group 1 for {2, 0,
    // 0}. The first group past the count stays untouched.
    for (int g = 0; g <= highest; ++g) EXPECT_EQ(r.groups[g].legacyParam, 10);
    EXPECT_EQ(r.groups[highest + 1].legacyParam, 0);
  }
}

TEST_F(MqoTest, GroupCountIsAtLeastTheObjectCount) {
  MqoDocument d;
  MqoObject empty;
  empty.name = "empty";
  // The faces reach group 0 alone, which would give a count of 1. Three objects raise it to 3, so
  // that each object has a group for its name and mirror flag.
  d.objects = {Triangles({0}), empty, empty};
  ASSERT_TRUE(Import(d));
  EXPECT_EQ(Record().groupCount, 3);
}

TEST_F(MqoTest, HeaderMustMatchExactly) {
  MqoDocument d;
  d.objects = {Triangles({0})};
  // A good import comes first so that the slot holds a model. Each refusal below must then clear
  // it, not merely leave an empty slot empty.
  ASSERT_TRUE(Import(d));
  // Each variant differs from the accepted document in one respect, so a refusal can be put down
  // to that difference: the line ends, the format line or the header line.
  MqoDocument bareLineFeeds = d;
  bareLineFeeds.lineEnd = "\n";
  MqoDocument newerFormat = d;
  newerFormat.format = "Format Text Ver 1.1";
  MqoDocument otherDocument = d;
  otherDocument.header = "Metasequoia Document 2";
  for (const MqoDocument* refused : {&bareLineFeeds, &newerFormat, &otherDocument}) {
    EXPECT_FALSE(Import(*refused));
    testing::ExpectEmptyFullCapacityModel(Record());
  }
  // A file that cannot be read never reaches the importer: the load fails before it.
  EXPECT_FALSE(LoadModelFile(*player, 0, "absent.mqo"));
}

TEST_F(MqoTest, ObjectWithTooLargeAVertexChunkContributesNothing) {
  MqoDocument d;
  MqoObject big = Triangles({0});
  // 4096 vertices is the most a chunk may hold, so this object is one over the limit and the next
  // exactly at it. resize keeps the triangle's three vertices and appends copies of one point.
  big.vertices.resize(4097, {1, 1, 1});
  MqoObject fits = Triangles({0});
  fits.vertices.resize(4096, {1, 1, 1});
  d.objects = {big, fits};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  EXPECT_EQ(r.vertexCount, 4096);
  ASSERT_EQ(r.faceCount, 1);
  // The dropped object still uses up its number, so the next one is object 1 and its face goes to
  // group 1. Its vertex numbers are not shifted, because nothing was stored for the first.
  EXPECT_EQ(r.faces[0].group, 1);
  EXPECT_EQ(r.faces[0].corners[1].vertex, 1);
}

TEST_F(MqoTest, FacesThatDoNotFitAreLeftOut) {
  MqoDocument d;
  MqoObject object = Triangles({});
  // Two more vertices make 0 to 4 valid. The five-cornered face then names existing vertices
  // throughout, and its corner count is the sole reason to leave it out.
  object.vertices.push_back({5, 5, 5});
  object.vertices.push_back({6, 6, 6});
  object.faces = {{{0, 1, 2, 3, 4}, 0, {}},  // five corners
                  {{0, 1, 3}, 0, {}},        // vertex 3 is there
                  {{0, 1, 5}, 0, {}},        // vertex 5 is not
                  {{0, -1, 2}, 0, {}},       // nor vertex -1
                  {{1, 2}, 0, {}},           // two corners: kept, never drawn
                  {{0, 1, 2, 3}, 200, {}}};  // a group beyond the table goes to group 0
  d.objects = {object};
  ASSERT_TRUE(Import(d));
  const ModelRecord& r = Record();
  // Kept are the triangle on vertex 3, the two-cornered face and the quad, and they close up to
  // numbers 0, 1 and 2.
  ASSERT_EQ(r.faceCount, 3);
  EXPECT_EQ(r.faces[0].cornerCount, 3);
  EXPECT_EQ(r.faces[0].corners[2].vertex, 3);
  EXPECT_EQ(r.faces[1].cornerCount, 2);
  EXPECT_EQ(r.faces[2].group, 0);
  testing::ExpectIndicesInside(r);
}

TEST_F(MqoTest, ChunksOtherThanMaterialAndObjectAreSkipped) {
  MqoDocument d;
  d.objects = {Triangles({0})};
  std::string text = testing::WriteMqo(d);
  std::string thumbnail = "Thumbnail 128 128 24 rgb raw {\r\n\t" + std::string(3000, 'F') + "\r\n}\r\n";
  // The two chunks differ in shape: the thumbnail has a body in braces with one line of 3000
  // characters, while IncludeXml is a single line with no body. Both stand before the object,
  // which is lost if either is skipped wrongly.
  text.insert(text.find("Object"), thumbnail + "IncludeXml \"x.xml\"\r\n");
  ASSERT_TRUE(ImportText(text));
  EXPECT_EQ(Record().faceCount, 1);
  // Nothing after "Eof" is read.
  text += "Object \"late\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n}\r\n";
  ASSERT_TRUE(ImportText(text));
  // The late object has vertices but no faces, so the vertex count is what would give it away: 6
  // instead of 3.
  EXPECT_EQ(Record().vertexCount, 3);
}

// The reader alone, with no player: the textures a load is to fetch come back as a list.
TEST(MqoRead, TexturesToLoadAreTheNamedEntriesInOrder) {
  MqoDocument d;
  d.materials = {{"a", "1.000 1.000 1.000 1.000", "C:\\t\\a.bmp"},
                 {"b", "1.000 1.000 1.000 1.000", ""},
                 {"c", "1.000 1.000 1.000 1.000", "c.bmp"}};
  // No face uses material "b", but that is not why it is missing from the list below: it has no
  // texture name.
  d.objects = {Triangles({0, 2})};
  std::string text = testing::WriteMqo(d);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  ImportResult read = ReadMqo(bytes, "m.mqo");
  ASSERT_TRUE(read.read);
  ASSERT_NE(read.record, nullptr);
  ASSERT_EQ(read.textures.size(), 2u);
  // Entries are numbered by textured materials, so "c", the third material, gets index 2 and not
  // 3.
  EXPECT_EQ(read.textures[0].index, 1);
  EXPECT_EQ(read.textures[0].fileName, "a.bmp");
  EXPECT_EQ(read.textures[1].index, 2);
  EXPECT_EQ(read.textures[1].fileName, "c.bmp");
  EXPECT_EQ(read.record->textures[1].width, 0);  // nothing is loaded by the reader

  // A refused header: nothing to load, the record keeps only the file name.
  bytes[0] = 'X';
  ImportResult refused = ReadMqo(bytes, "m.mqo");
  EXPECT_FALSE(refused.read);
  EXPECT_TRUE(refused.textures.empty());
  // Even a refused file yields a record, so a caller may look at it without first checking the
  // read flag.
  ASSERT_NE(refused.record, nullptr);
  EXPECT_STREQ(refused.record->fileName, "m.mqo");
  testing::ExpectEmptyFullCapacityModel(*refused.record);
}

}  // namespace
}  // namespace kq
