// The X reader: meshes collapsed into one (vertices per position and normal, fanned polygons, frame
// matrices), materials in file order, every file form alike, skipped objects, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/matrix_math.h"
#include "formats/x_file_reader.h"
#include "support/x_writer.h"

namespace kq {
namespace {

using testing::MakeXCube;
using testing::XWriterFile;
using testing::XWriterFrame;
using testing::XWriterMaterial;
using testing::XWriterMesh;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

XMesh ReadText(const std::string& text, XReadResult expected = XReadResult::Ok) {
  XMesh mesh;
  EXPECT_EQ(ReadXFile(Bytes(text), mesh), expected);
  return mesh;
}

XWriterFile FileWith(const XWriterMesh& mesh) {
  XWriterFile file;
  file.meshes = {mesh};
  return file;
}

bool Near(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

std::tuple<float, float, float> Key(const Vec3& v) { return {v.x, v.y, v.z}; }

TEST(XReader, CubeKeepsAVertexPerPositionAndNormalAndFansItsQuads) {
  XMesh mesh = ReadText(WriteXText(FileWith(MakeXCube(1))));
  // Each corner of the cube meets three faces with three normals: 8 positions, 16 copies.
  ASSERT_EQ(mesh.vertices.size(), 24u);
  std::set<std::tuple<std::tuple<float, float, float>, std::tuple<float, float, float>>> pairs;
  for (const XVertex& v : mesh.vertices) pairs.insert({Key(v.position), Key(v.normal)});
  EXPECT_EQ(pairs.size(), 24u);
  // The first vertices are the positions in file order, with the normal of their first use.
  XWriterMesh cube = MakeXCube(1);
  for (size_t p = 0; p < 8; ++p) EXPECT_TRUE(Near(mesh.vertices[p].position, cube.positions[p])) << p;
  EXPECT_TRUE(Near(mesh.vertices[0].normal, {0, 0, -1}));
  EXPECT_TRUE(Near(mesh.vertices[4].normal, {0, 0, 1}));
  // Copies carry their position's texture coordinate.
  for (const XVertex& v : mesh.vertices) {
    EXPECT_EQ(v.uv.u, v.position.x > 0 ? 1.0f : 0.0f);
    EXPECT_EQ(v.uv.v, v.position.y > 0 ? 0.0f : 1.0f);
  }
  // Quad (0, 2, 3, 1) becomes (0, 2, 3) and (0, 3, 1); all six give twelve triangles.
  ASSERT_EQ(mesh.indices.size(), 36u);
  EXPECT_EQ(std::vector<uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
  // Every corner of a triangle has that face's normal.
  for (size_t t = 0; t < 12; ++t) {
    Vec3 n = mesh.vertices[mesh.indices[3 * t]].normal;
    for (int c = 1; c < 3; ++c) EXPECT_TRUE(Near(mesh.vertices[mesh.indices[3 * t + c]].normal, n)) << t;
  }
}

TEST(XReader, PositionsAreSharedWhereTheNormalsAgree) {
  XWriterMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}};
  mesh.faces = {{0, 1, 2, 3}, {1, 4, 2}, {0, 3}};
  // Normal 2 has the same value as normal 0: position 1 is not copied for it. Position 2 is, for
  // normal 1.
  mesh.normals = {{0, 0, -1}, {0, 0.6f, -0.8f}, {0, 0, -1}};
  mesh.normalFaces = {{0, 0, 0, 0}, {2, 0, 1}, {0, 0}};
  XMesh read = ReadText(WriteXText(FileWith(mesh)));
  ASSERT_EQ(read.vertices.size(), 7u);
  EXPECT_TRUE(Near(read.vertices[6].position, {1, 1, 0}));
  EXPECT_TRUE(Near(read.vertices[6].normal, {0, 0.6f, -0.8f}));
  EXPECT_TRUE(Near(read.vertices[2].normal, {0, 0, -1}));
  // The quad, the triangle; the two-corner face makes no triangle.
  EXPECT_EQ(read.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 1, 4, 6}));
  // A position no face uses stays, with no normal.
  EXPECT_TRUE(Near(read.vertices[5].position, {5, 5, 5}));
  EXPECT_TRUE(Near(read.vertices[5].normal, {0, 0, 0}));
}

TEST(XReader, LongPolygonsAreFannedFromTheirFirstCorner) {
  XWriterMesh mesh;
  for (int i = 0; i < 6; ++i) mesh.positions.push_back({std::cos(i * 1.0f), std::sin(i * 1.0f), 0});
  mesh.faces = {{5, 4, 3, 2, 1, 0}};
  XMesh read = ReadText(WriteXText(FileWith(mesh)));
  EXPECT_EQ(read.vertices.size(), 6u);
  EXPECT_EQ(read.indices, (std::vector<uint16_t>{5, 4, 3, 5, 3, 2, 5, 2, 1, 5, 1, 0}));
  for (const XVertex& v : read.vertices) EXPECT_TRUE(Near(v.normal, {0, 0, 0}));
}

TEST(XReader, FrameMatricesApplyDownTheHierarchy) {
  XWriterMesh point;
  point.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  point.faces = {{0, 1, 2}};
  point.normals = {{1, 0, 0}};
  point.normalFaces = {{0, 0, 0}};

  XWriterFrame child;
  child.name = "Child";
  child.meshes = {point};
  child.hasMatrix = true;
  child.matrix = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixRotationZ(90));
  XWriterFrame parent;
  parent.name = "Parent";
  parent.hasMatrix = true;
  parent.matrix = MatrixTranslation(10, 0, 0);
  parent.frames = {child};
  XWriterFrame sibling;  // a frame without a matrix leaves its mesh where it is
  sibling.name = "Sibling";
  sibling.meshes = {point};

  XWriterFile file;
  file.meshes = {point};  // outside any frame
  file.frames = {parent, sibling};
  XMesh read = ReadText(WriteXText(file));
  ASSERT_EQ(read.vertices.size(), 9u);
  // The mesh outside any frame and the one in the plain sibling frame are as written.
  for (size_t v : {0u, 6u}) EXPECT_TRUE(Near(read.vertices[v].position, {1, 0, 0}));
  // The child's scale and turn first, then the parent's move; the normal only turns and scales.
  Matrix4 world = MatrixMultiply(child.matrix, parent.matrix);
  for (size_t v = 0; v < 3; ++v) {
    EXPECT_TRUE(Near(read.vertices[3 + v].position, TransformPoint(point.positions[v], world))) << v;
  }
  Vec3 turned = TransformPoint({1, 0, 0}, child.matrix);
  EXPECT_TRUE(Near(read.vertices[3].normal, turned));
  EXPECT_TRUE(Near(read.vertices[3].position, {10 + turned.x, turned.y, turned.z}));
  // The second mesh's triangle uses its own vertices.
  EXPECT_EQ(read.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(XReader, MatrixAfterTheMeshStillAppliesToIt) {
  XWriterMesh tri;
  tri.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  tri.faces = {{0, 1, 2}};
  XWriterFile file;
  XWriterFrame frame;
  frame.name = "F";
  frame.meshes = {tri};
  file.frames = {frame};
  std::string text = WriteXText(file);
  // Move the frame's matrix behind its mesh.
  size_t close = text.rfind('}');
  text.insert(close, "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,7,1;; }\n");
  XMesh read = ReadText(text);
  ASSERT_EQ(read.vertices.size(), 3u);
  EXPECT_TRUE(Near(read.vertices[1].position, {0, 1, 7}));
}

TEST(XReader, MaterialsOfAllMeshesInFileOrderWithReferences) {
  XWriterFile file;
  XWriterMaterial shared;
  shared.name = "Shared";
  shared.texture = "shared.bmp";
  shared.diffuse[0] = 0.25f;
  file.materials = {shared};

  XWriterMesh first = MakeXCube(1);
  XWriterMaterial plain;
  plain.power = 7;
  XWriterMaterial textured;
  textured.texture = "first.png";
  first.materials = {plain, textured};
  XWriterMesh second = MakeXCube(2);
  XWriterMaterial last;
  last.texture = "last.tga";
  second.materials = {last};
  second.materialReferences = {"Shared", "Missing"};
  file.meshes = {first, second};

  XMesh read = ReadText(WriteXText(file));
  ASSERT_EQ(read.materials.size(), 5u);
  EXPECT_EQ(read.materials[0].textureFileName, "");
  EXPECT_EQ(read.materials[0].power, 7);
  EXPECT_EQ(read.materials[1].textureFileName, "first.png");
  EXPECT_EQ(read.materials[2].textureFileName, "last.tga");
  EXPECT_EQ(read.materials[3].textureFileName, "shared.bmp");
  EXPECT_EQ(read.materials[3].diffuse[0], 0.25f);
  // A reference to no known material keeps its place, untextured.
  EXPECT_EQ(read.materials[4].textureFileName, "");
  // The meshes join: the second cube's triangles use its own 24 vertices.
  ASSERT_EQ(read.vertices.size(), 48u);
  EXPECT_EQ(read.indices[36], 24);
  EXPECT_TRUE(Near(read.vertices[24].position, {-1, -1, -1}));
}

TEST(XReader, ShortColourBlockAndCaseOfTheTextureTemplate) {
  // A writer that stops the material after the power and spells the template "TextureFileName".
  std::string text = WriteXText(FileWith(MakeXCube(1)));
  text.insert(text.rfind('}'),
              "MeshMaterialList { 1; 1; 0;; Material { 0.5;0.5;0.5;1.0;; 0.0; "
              "TextureFileName { \".\\\\tex.png\"; } } }\n");
  XMesh read = ReadText(text);
  ASSERT_EQ(read.materials.size(), 1u);
  EXPECT_EQ(read.materials[0].diffuse[0], 0.5f);
  EXPECT_EQ(read.materials[0].textureFileName, ".\\\\tex.png");
}

// The same description in every form the reader takes gives the same mesh.
TEST(XReader, TextBinaryDoublesAndCompressedGiveTheSameMesh) {
  XWriterFile file;
  XWriterMesh cube = MakeXCube(1.5f);
  cube.positions[3] = {0.1f, -0.3f, 1e-7f};  // values a text round trip must keep exactly
  XWriterMaterial textured;
  textured.texture = "skin.bmp";
  cube.materials = {textured};
  XWriterFrame frame;
  frame.name = "Frame1";
  frame.hasMatrix = true;
  frame.matrix = MatrixMultiply(MatrixRotationY(30), MatrixTranslation(0, 2, 0));
  frame.meshes = {cube, testing::MakeXGrid(20, 20)};
  file.frames = {frame};

  XMesh expected = ReadText(WriteXText(file));
  ASSERT_EQ(expected.vertices.size(), 24u + 21u * 21u);
  std::string text = WriteXText(file);
  struct Form {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Form> forms = {
      {"binary", testing::WriteXBinary(file)},
      {"binary 64-bit floats", testing::WriteXBinary(file, true)},
      {"compressed text", testing::CompressX(text)},
      {"compressed binary in small blocks", testing::CompressX(testing::WriteXBinary(file), 100)},
      {"compressed 64-bit binary", testing::CompressX(testing::WriteXBinary(file, true), 4096)},
  };
  for (const Form& form : forms) {
    XMesh mesh;
    ASSERT_EQ(ReadXFile(form.bytes, mesh), XReadResult::Ok) << form.name;
    ASSERT_EQ(mesh.vertices.size(), expected.vertices.size()) << form.name;
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
      const XVertex& a = mesh.vertices[v];
      const XVertex& b = expected.vertices[v];
      ASSERT_TRUE(a.position.x == b.position.x && a.position.y == b.position.y &&
                  a.position.z == b.position.z && a.normal.x == b.normal.x && a.normal.y == b.normal.y &&
                  a.normal.z == b.normal.z && a.uv.u == b.uv.u && a.uv.v == b.uv.v)
          << form.name << " vertex " << v;
    }
    EXPECT_EQ(mesh.indices, expected.indices) << form.name;
    ASSERT_EQ(mesh.materials.size(), 1u) << form.name;
    EXPECT_EQ(mesh.materials[0].textureFileName, "skin.bmp") << form.name;
  }
}

// A compressed block may refer to data blocks before the one just inflated: two identical meshes
// in blocks much shorter than the distance between them.
TEST(XReader, CompressedBlocksSeeTheWholeWindowBeforeThem) {
  XWriterFile file;
  file.meshes = {MakeXCube(1), MakeXCube(1)};
  std::vector<uint8_t> binary = testing::WriteXBinary(file);
  ASSERT_GT(binary.size(), 600u);
  XMesh mesh;
  ASSERT_EQ(ReadXFile(testing::CompressX(binary, 64), mesh), XReadResult::Ok);
  EXPECT_EQ(mesh.vertices.size(), 48u);
  EXPECT_EQ(mesh.indices.size(), 72u);
}

TEST(XReader, UnknownTemplatesAndObjectsAreSkipped) {
  XWriterMesh cube = MakeXCube(1);
  XWriterFile plain;
  XWriterFrame frame;
  frame.name = "Frame1";
  frame.meshes = {cube};
  plain.frames = {frame};
  XMesh expected = ReadText(WriteXText(plain));

  XWriterFile noisy = plain;
  noisy.templates = true;
  noisy.unknownObjects = true;
  noisy.frames[0].meshes[0].unknownChild = true;
  for (bool binary : {false, true}) {
    XMesh mesh;
    std::vector<uint8_t> bytes;
    if (binary) {
      bytes = testing::WriteXBinary(noisy);
    } else {
      std::string text = WriteXText(noisy);
      bytes.assign(text.begin(), text.end());
    }
    ASSERT_EQ(ReadXFile(bytes, mesh), XReadResult::Ok) << binary;
    EXPECT_EQ(mesh.vertices.size(), expected.vertices.size()) << binary;
    EXPECT_EQ(mesh.indices, expected.indices) << binary;
  }
}

TEST(XReader, HeadersOfOtherFormatsAreRefused) {
  std::string body = WriteXText(FileWith(MakeXCube(1))).substr(16);
  struct Case {
    const char* header;
    XReadResult result;
  };
  const Case cases[] = {
      {"xof 0302txt 0064", XReadResult::Ok},
      {"xof 0301txt 0032", XReadResult::UnsupportedFormat},
      {"xof 0303abc 0032", XReadResult::UnsupportedFormat},
      {"xof 0303txt 0016", XReadResult::UnsupportedFormat},
      {"xoff0303txt 0032", XReadResult::NotXFile},
      {"KQP0303txt 0032 ", XReadResult::NotXFile},
  };
  for (const Case& c : cases) {
    XMesh mesh;
    EXPECT_EQ(ReadXFile(Bytes(c.header + body), mesh), c.result) << c.header;
  }
  XMesh mesh;
  EXPECT_EQ(ReadXFile(Bytes("xof 0303txt"), mesh), XReadResult::NotXFile);
  EXPECT_EQ(ReadXFile(Bytes("xof 0303txt 0032\nHeader { 1; 0; 1; }\n"), mesh), XReadResult::NoMesh);
}

TEST(XReader, DamagedTextIsRefused) {
  const std::string head = "xof 0303txt 0032\n";
  const std::string tri = "3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;";
  struct Case {
    const char* what;
    std::string text;
    XReadResult result;
  };
  std::string deepFrames;
  std::string deepUnknown = "Mesh { " + tri;
  for (int i = 0; i < 100; ++i) deepFrames += "Frame { ";
  for (int i = 0; i < 100; ++i) deepUnknown += " Deep {";
  const Case cases[] = {
      {"intact", head + "Mesh { " + tri + " }", XReadResult::Ok},
      // A count no file of this size can hold is refused before anything is made for it.
      {"vertex count", head + "Mesh { 4000000000; 0;0;0;; }", XReadResult::Damaged},
      {"face count", head + "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 2000000000; 3;0,1,2;; }",
       XReadResult::Damaged},
      {"corner count", head + "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 900000000;0,1,2;; }",
       XReadResult::Damaged},
      {"normal count", head + "Mesh { " + tri + " MeshNormals { 3000000000; 0;0;1;; } }",
       XReadResult::Damaged},
      {"uv count", head + "Mesh { " + tri + " MeshTextureCoords { 3000000000; 0;0;; } }",
       XReadResult::Damaged},
      {"negative count", head + "Mesh { -3; 0;0;0;; }", XReadResult::Damaged},
      {"index beyond the positions", head + "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }",
       XReadResult::Damaged},
      {"truncated data", head + "Mesh { 3; 0;0;0;, 0;1;0;", XReadResult::Damaged},
      {"missing close brace", head + "Frame { Mesh { " + tri + " }", XReadResult::Damaged},
      {"extra close brace", head + "Mesh { " + tri + " } }", XReadResult::Damaged},
      {"open string", head + "Mesh { " + tri + " Unknown { \"never closed } } }", XReadResult::Damaged},
      {"frames nested too deep", head + deepFrames, XReadResult::Damaged},
      {"objects nested too deep", head + deepUnknown, XReadResult::Damaged},
      {"words instead of numbers", head + "Mesh { three; }", XReadResult::Damaged},
      {"object without a body", head + "Mesh Name Other { " + tri + " }", XReadResult::Damaged},
  };
  for (const Case& c : cases) {
    XMesh mesh;
    EXPECT_EQ(ReadXFile(Bytes(c.text), mesh), c.result) << c.what;
    if (c.result != XReadResult::Ok) {
      EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << c.what;
    }
  }
}

// Puts a 32-bit value into bytes at `offset`.
void Poke32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(XReader, DamagedBinaryIsRefused) {
  XWriterMesh tri;
  tri.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  tri.faces = {{0, 1, 2}};
  std::vector<uint8_t> good = testing::WriteXBinary(FileWith(tri));
  XMesh mesh;
  ASSERT_EQ(ReadXFile(good, mesh), XReadResult::Ok);
  // Layout: header, "Mesh" name (2 + 4 + 4), "{", the count list (2 + 4 + 4), the float list.
  const size_t countList = 16 + 10 + 2;
  const size_t floatList = countList + 10;
  ASSERT_EQ(good[floatList], 7);  // the float list token
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"vertex count beyond the bytes", countList + 6, 100000},
      {"float list longer than the file", floatList + 2, 0x40000000},
      {"name longer than the file", 16 + 2, 0xFFFFFFF0},
      {"unknown token", countList, 0x0099},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.value <= 0xFFFF && c.offset == countList) {
      bytes[c.offset] = static_cast<uint8_t>(c.value);
      bytes[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
    } else {
      Poke32(bytes, c.offset, c.value);
    }
    EXPECT_NE(ReadXFile(bytes, mesh), XReadResult::Ok) << c.what;
    EXPECT_TRUE(mesh.vertices.empty()) << c.what;
  }
}

TEST(XReader, MoreVerticesThanSixteenBitIndicesReachAreRefused) {
  // 256 x 256 positions in one mesh, then two meshes of 40401 together.
  XMesh mesh;
  EXPECT_EQ(ReadXFile(testing::WriteXBinary(FileWith(testing::MakeXGrid(255, 255))), mesh),
            XReadResult::TooLarge);
  XWriterFile two;
  two.meshes = {testing::MakeXGrid(200, 200), testing::MakeXGrid(200, 200)};
  EXPECT_EQ(ReadXFile(testing::WriteXBinary(two), mesh), XReadResult::TooLarge);
  EXPECT_TRUE(mesh.vertices.empty());
  two.meshes.pop_back();
  EXPECT_EQ(ReadXFile(testing::WriteXBinary(two), mesh), XReadResult::Ok);
  EXPECT_EQ(mesh.vertices.size(), 201u * 201u);
}

TEST(XReader, DamagedCompressedFilesAreRefused) {
  std::vector<uint8_t> good = testing::CompressX(testing::WriteXBinary(FileWith(MakeXCube(1))), 200);
  XMesh mesh;
  ASSERT_EQ(ReadXFile(good, mesh), XReadResult::Ok);
  // Header (16), total size (4), then the first block: sizes (4), "CK", deflate data.
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"signature", 24, 'X'},
      {"uncompressed size beyond a block", 21, 0x90},
      {"compressed size beyond the file", 23, 0x7F},
      {"deflate block type", 26, 0xFF},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    EXPECT_NE(ReadXFile(bytes, mesh), XReadResult::Ok) << c.what;
  }
  std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
  EXPECT_NE(ReadXFile(cut, mesh), XReadResult::Ok);
}

// Every prefix and many single-byte changes of each form: each read ends with a result, whatever
// it is (the sanitizer build checks that none reads or writes outside its arrays).
TEST(XReader, CutAndCorruptedFilesNeverCrash) {
  XWriterFile file;
  file.templates = true;
  file.unknownObjects = true;
  XWriterMesh cube = MakeXCube(1);
  XWriterMaterial textured;
  textured.texture = "t.bmp";
  cube.materials = {textured};
  XWriterFrame frame;
  frame.name = "Frame1";
  frame.hasMatrix = true;
  frame.meshes = {cube};
  file.frames = {frame};
  std::string text = WriteXText(file);
  std::vector<std::vector<uint8_t>> forms = {std::vector<uint8_t>(text.begin(), text.end()),
                                             testing::WriteXBinary(file), testing::WriteXBinary(file, true),
                                             testing::CompressX(testing::WriteXBinary(file), 300)};
  uint32_t seed = 12345;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const std::vector<uint8_t>& form : forms) {
    XMesh mesh;
    ASSERT_EQ(ReadXFile(form, mesh), XReadResult::Ok);
    for (size_t size = 0; size < form.size(); ++size) {
      ReadXFile(std::span<const uint8_t>(form.data(), size), mesh);
    }
    for (int i = 0; i < 3000; ++i) {
      std::vector<uint8_t> bytes = form;
      bytes[16 + random() % (bytes.size() - 16)] = static_cast<uint8_t>(random());
      if (ReadXFile(bytes, mesh) == XReadResult::Ok) {
        for (uint16_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
      }
    }
  }
}

}  // namespace
}  // namespace kq
