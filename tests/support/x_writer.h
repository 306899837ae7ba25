// Writers of X model files for tests: the same description written as text, as binary with 32- or
// 64-bit floats, and compressed into MSZIP blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/math_types.h"
#include "formats/model_record.h"

namespace kq::testing {

struct XWriterMaterial {
  std::string name;  // the material is defined under this name when not empty
  float diffuse[4] = {1, 1, 1, 1};
  float power = 0;
  float specular[3] = {};
  float emissive[3] = {};
  std::string texture;  // a TextureFilename inside when not empty
};

struct XWriterMesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<std::vector<uint32_t>> faces;
  std::vector<Vec3> normals;                       // MeshNormals when not empty
  std::vector<std::vector<uint32_t>> normalFaces;  // the normal of each corner; empty: `faces`
  std::vector<TexCoord> uvs;                       // MeshTextureCoords when not empty
  std::vector<XWriterMaterial> materials;          // MeshMaterialList when this or the next is not empty
  std::vector<std::string> materialReferences;     // "{ name }" entries after the materials
  bool unknownChild = false;                       // an object of an unknown template inside
};

struct XWriterFrame {
  std::string name;
  bool hasMatrix = false;
  Matrix4 matrix;
  std::vector<XWriterMesh> meshes;
  std::vector<XWriterFrame> frames;
};

// Written in this order: templates, unknown objects, materials, meshes, frames.
struct XWriterFile {
  bool templates = false;                  // definitions of the templates used (text only)
  bool unknownObjects = false;             // an unknown template and data objects of it, nested, at the top
  std::vector<XWriterMaterial> materials;  // top-level materials, to be referenced by name
  std::vector<XWriterMesh> meshes;         // meshes outside any frame
  std::vector<XWriterFrame> frames;
};

// "xof 0303txt 0032".
std::string WriteXText(const XWriterFile& file);
// "xof 0303bin 0032" or, with `doubles`, "xof 0303bin 0064".
std::vector<uint8_t> WriteXBinary(const XWriterFile& file, bool doubles = false);
// A text or binary X file compressed: its header with "tzip" or "bzip", the file's size, and MSZIP
// blocks of at most `blockSize` bytes each before compression.
std::vector<uint8_t> CompressX(std::span<const uint8_t> file, size_t blockSize = 32768);
std::vector<uint8_t> CompressX(const std::string& file, size_t blockSize = 32768);

// A cube of side `side` centred on the origin: 8 positions and 6 quads, each quad with its own
// outward normal (the normals of the left-handed, clockwise-front convention).
XWriterMesh MakeXCube(float side);
// A flat grid of `columns` x `rows` quads split into triangles, with texture coordinates; no normals.
XWriterMesh MakeXGrid(int columns, int rows);

}  // namespace kq::testing
