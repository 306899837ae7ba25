// The model file of each reader.
#include "support/model_files.h"

#include <string>

#include "support/cube_pair.h"
#include "support/dxf_writer.h"
#include "support/kqp_writer.h"
#include "support/lwo_writer.h"
#include "support/mqo_writer.h"
#include "support/mx_writer.h"
#include "support/rok_writer.h"
#include "support/x_writer.h"

namespace kq::testing {
namespace {

// Makes one small model file per format and lists them in a table of name, file name and maker
// function. A test walks the table through ModelFileOfEachReader and calls make to get the bytes,
// which are built anew on each call. Text formats pass through Text to become bytes; the binary
// writers return bytes already.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> XFile() { return Text(WriteXText(CubePairX())); }
std::vector<uint8_t> KqpFile() { return WriteKqp(CubePairKqp()); }
std::vector<uint8_t> LwoFile() { return WriteLwo(MakeLwoCube()); }

std::vector<uint8_t> MxFile() {
  MxModel model;
  // The quads differ in texture and group, 0 and 1. The file comes to 32 + 60 + 2 * 168 + 2 * 16 =
  // 460 bytes.
  model.quads = {MakeMxQuad(0, 0), MakeMxQuad(1, 1)};
  model.names = {"a", "b"};
  return WriteMx(model);
}

std::vector<uint8_t> MqoFile() {
  MqoDocument d;
  d.materials = {{"a", "1.000 0.500 0.250 1.000", ""}};
  MqoObject cube = MakeMqoCube(10, 0);
  // Just two of the six faces get texture coordinates, so the file has face lines both with and
  // without UV.
  cube.faces[0].uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  cube.faces[2].uvs = {{{0.5f, 0}, {1, 0.5f}, {1, 1}, {0, 1}}};
  d.objects = {cube};
  return Text(WriteMqo(d));
}

std::vector<uint8_t> DxfFile() {
  std::vector<DxfPair> pairs = Dxf3dFace({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  std::vector<DxfPair> second = Dxf3dFace({{{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}});
  pairs.insert(pairs.end(), second.begin(), second.end());
  return Text(WriteDxf(pairs));
}

const ModelFileCase MODEL_FILES[] = {
    {"X", "model.x", XFile},     {"Kqp", "model.kqp", KqpFile},
    {"Mqo", "model.mqo", MqoFile}, {"Lwo", "model.lwo", LwoFile},
    {"Dxf", "model.dxf", DxfFile}, {"Rok", "model.rok", RokTriangleAndQuadFile},
    {"Mx", "model.mx", MxFile},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ModelFileCase> ModelFileOfEachReader() { return MODEL_FILES; }

std::vector<uint8_t> RokTriangleAndQuadFile() {
  RokModel model = MakeRokTriangle();
  // The additions go after what the triangle already has, so its numbering is undisturbed. The
  // quad's face refers to entries by number, so the order of these pushes matters.
  model.points.push_back({4, 5, 6});
  model.edges.push_back({3, 4});
  model.edges.push_back({4, 1});
  model.faces.push_back({{1, 2, 4, 5}, 3});
  return Text(WriteRok(model));
}

}  // namespace kq::testing
