// X file writers for tests: one walk over the description, emitting text or binary tokens.
#include "support/x_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kq::testing {
namespace {

// Turns an XWriterFile description into the bytes of an X model file. WriteXText and WriteXBinary
// write the 16-character header first and then run EmitFile, which walks down through frames,
// meshes and materials and calls XEmitter for each object and value list. The walk is shared:
// XEmitter picks text or tokens inside each call and appends to one of its two buffers, so the
// order of calls is the order in the file. CompressX works on finished bytes and knows only the
// header's layout. MakeXCube and MakeXGrid build mesh descriptions to feed the writers.
constexpr uint16_t TOKEN_NAME = 1;
constexpr uint16_t TOKEN_STRING = 2;
constexpr uint16_t TOKEN_INTEGER = 3;
constexpr uint16_t TOKEN_GUID = 5;
constexpr uint16_t TOKEN_INTEGER_LIST = 6;
constexpr uint16_t TOKEN_FLOAT_LIST = 7;
constexpr uint16_t TOKEN_OBRACE = 0x0a;
constexpr uint16_t TOKEN_CBRACE = 0x0b;
constexpr uint16_t TOKEN_OBRACKET = 0x0e;
constexpr uint16_t TOKEN_CBRACKET = 0x0f;
constexpr uint16_t TOKEN_DOT = 0x12;
constexpr uint16_t TOKEN_SEMICOLON = 0x14;
constexpr uint16_t TOKEN_TEMPLATE = 0x1f;
constexpr uint16_t TOKEN_DWORD = 0x29;
constexpr uint16_t TOKEN_FLOAT = 0x2a;
constexpr uint16_t TOKEN_ARRAY = 0x34;

// Template definitions the way files declare the templates they use (class ids made up).
const char* const TEXT_TEMPLATES = R"(template Vector {
 <00000001-0000-0000-0000-000000000001>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

template MeshFace {
 <00000001-0000-0000-0000-000000000002>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}

template Mesh {
 <00000001-0000-0000-0000-000000000003>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}

)";

// Braces inside strings and comments, a nested object and a reference: all of it must be skipped.
const char* const TEXT_UNKNOWN = R"(template Unknown {
 <11111111-2222-3333-4444-555555555555>
 DWORD count;
 array FLOAT values[count];
 [...]
}

// a comment with { an open brace
Unknown thing {
 3; 1.0, 2.0, 3.0;;
 "a string with } and {";
 Nested { 1; # a comment with } a brace
 }
 { Frame1 }
}

)";

// The string value is a closing brace, so a reader that counts braces without regard for quotes
// leaves this object too early and misreads the rest of the mesh.
const char* const TEXT_UNKNOWN_CHILD = "Unknown inner { 2; 4.0, 5.0;; \"}\"; }\n";

// Receives the description as objects and values; text and binary differ only here.
class XEmitter {
 public:
  // `doubles` matters only in binary, where Floats widens each value; the text branch never looks
  // at it.
  explicit XEmitter(bool binary, bool doubles = false) : binary_(binary), doubles_(doubles) {}

  // An empty name is left out altogether, in binary too, where no zero-length name token is
  // written. The emitter keeps no nesting depth, so the caller must pair each Begin with an End.
  void Begin(const std::string& type, const std::string& name) {
    if (binary_) {
      Name(type);
      if (!name.empty()) Name(name);
      Token(TOKEN_OBRACE);
    } else {
      text_ += type + (name.empty() ? "" : " " + name) + " {\n";
    }
  }
  void End() {
    if (binary_) {
      Token(TOKEN_CBRACE);
    } else {
      text_ += "}\n";
    }
  }
  // A reference is a name in braces with no type in front; that missing type is what tells it
  // apart from a nested object.
  void Reference(const std::string& name) {
    if (binary_) {
      Token(TOKEN_OBRACE);
      Name(name);
      Token(TOKEN_CBRACE);
    } else {
      text_ += "{ " + name + " }\n";
    }
  }
  // The binary count is the length of the token's list, not a count in the X data. A caller that
  // needs such a count, as EmitMesh does for its vertices, writes it as a list of its own. In text
  // {0,1,2} gives "0,1,2;", and an empty list gives only a line break.
  void Integers(const std::vector<uint32_t>& values) {
    if (binary_) {
      Token(TOKEN_INTEGER_LIST);
      U32(static_cast<uint32_t>(values.size()));
      for (uint32_t v : values) U32(v);
    } else {
      for (size_t i = 0; i < values.size(); ++i)
        text_ += std::to_string(values[i]) + (i + 1 < values.size() ? "," : ";");
      text_ += "\n";
    }
  }
  // Values in records of `per` (0: one record), written "a;b;c;,"  with ";;" after the last.
  void Floats(const std::vector<float>& values, size_t per = 0) {
    // Binary keeps no record boundaries: all values go into one list and `per` has no effect.
    if (binary_) {
      Token(TOKEN_FLOAT_LIST);
      U32(static_cast<uint32_t>(values.size()));
      for (float v : values) {
        // The count above is in values, not bytes, so it is the same for both widths; only the
        // header tells a reader whether 4 or 8 bytes follow for each value.
        if (doubles_) {
          double d = v;
          Raw(&d, 8);
        } else {
          Raw(&v, 4);
        }
      }
      return;
    }
    // An empty list leaves `per` at 0, but then the loop below does not run, so the modulo never
    // divides by zero.
    if (per == 0) per = values.size();
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
      // Nine significant digits are enough to get the same float back when the text is parsed.
      std::snprintf(number, sizeof number, "%.9g;", values[i]);
      text_ += number;
      // A single value closes with its own semicolon; records and structures with one more.
      if (per == 1 && values.size() == 1) {
        text_ += "\n";
      } else if ((i + 1) % per == 0) {
        // Six values with `per` 3 come out as "1;2;3;," and "4;5;6;;": the comma separates records
        // and the extra semicolon ends the array.
        text_ += i + 1 < values.size() ? ",\n" : ";\n";
      }
    }
    // The loop wrote nothing for an empty array, so its closing semicolon is added here.
    if (values.empty()) text_ += ";\n";
  }
  // A count and polygons: "n;" then "c;i,i,i;," per polygon, ";" after the last.
  void Polygons(const std::vector<std::vector<uint32_t>>& faces) {
    if (binary_) {
      Token(TOKEN_INTEGER_LIST);
      // The list length covers the polygon count, and for each polygon its corner count and
      // indices. Two triangles give 1 + 4 + 4 = 9.
      size_t count = 1;
      for (const auto& face : faces) count += 1 + face.size();
      U32(static_cast<uint32_t>(count));
      U32(static_cast<uint32_t>(faces.size()));
      for (const auto& face : faces) {
        U32(static_cast<uint32_t>(face.size()));
        for (uint32_t index : face) U32(index);
      }
      return;
    }
    text_ += std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f) {
      text_ += std::to_string(faces[f].size()) + ";";
      for (size_t i = 0; i < faces[f].size(); ++i) {
        text_ += std::to_string(faces[f][i]) + (i + 1 < faces[f].size() ? "," : ";");
      }
      // Two triangles give "2;", then "3;0,1,2;," and "3;0,2,3;;". The first semicolon after the
      // indices ends the index array; the comma or second semicolon belongs to the array of
      // polygons.
      text_ += f + 1 < faces.size() ? ",\n" : ";\n";
    }
    if (faces.empty()) text_ += ";\n";
  }
  // The value is copied without escaping, so in text it must not contain a double quote. Binary
  // needs no such rule because the length comes first.
  void String(const std::string& value) {
    if (binary_) {
      Token(TOKEN_STRING);
      U32(static_cast<uint32_t>(value.size()));
      Raw(value.data(), value.size());
      Token(TOKEN_SEMICOLON);
    } else {
      text_ += "\"" + value + "\";\n";
    }
  }
  // Appends to the text buffer whatever the mode, so it is for text emitters only.
  void Text(const char* text) { text_ += text; }

  // The unknown template and objects of TEXT_UNKNOWN in binary tokens.
  void BinaryUnknown() {
    // Tokens are written without a look at binary_, so callers check Binary() first. The sequence
    // spells out the template declaration token by token, and the data object follows from
    // BinaryUnknownChild.
    Token(TOKEN_TEMPLATE);
    Name("Unknown");
    Token(TOKEN_OBRACE);
    Token(TOKEN_GUID);
    uint8_t guid[16] = {0x0a, 0x0b, 0x0a, 0x0b, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The 16 bytes follow their token directly, with no length, unlike names and strings.
    Raw(guid, sizeof guid);
    Token(TOKEN_DWORD);
    Name("count");
    Token(TOKEN_SEMICOLON);
    Token(TOKEN_ARRAY);
    Token(TOKEN_FLOAT);
    Name("values");
    Token(TOKEN_OBRACKET);
    Name("count");
    Token(TOKEN_CBRACKET);
    Token(TOKEN_SEMICOLON);
    // These five tokens are the "[...]" of the text form, which marks the template as open to
    // child objects; each dot is a token of its own.
    Token(TOKEN_OBRACKET);
    Token(TOKEN_DOT);
    Token(TOKEN_DOT);
    Token(TOKEN_DOT);
    Token(TOKEN_CBRACKET);
    Token(TOKEN_CBRACE);
    BinaryUnknownChild();
  }
  void BinaryUnknownChild() {
    Begin("Unknown", "thing");
    // A lone integer token, where Integers would write a list, so a reader meets both forms. The 3
    // is the count for the three floats that follow.
    Token(TOKEN_INTEGER);
    U32(3);
    Floats({1, 2, 3});
    // The brace here is string data inside a length-prefixed token; a reader that searched the
    // bytes for a closing brace would stop at it.
    String("}");
    Begin("Nested", "");
    Integers({1});
    End();
    Reference("Frame1");
    End();
  }

  bool Binary() const { return binary_; }
  std::string& TextOut() { return text_; }
  std::vector<uint8_t>& BytesOut() { return bytes_; }

 private:
  // Token and U32 copy the integer as it lies in memory, so the output has the byte order of the
  // machine running the tests.
  void Token(uint16_t token) { Raw(&token, 2); }
  void U32(uint32_t value) { Raw(&value, 4); }
  void Name(const std::string& name) {
    // The length comes first and no terminator follows, so the reader must take exactly that many
    // bytes.
    Token(TOKEN_NAME);
    U32(static_cast<uint32_t>(name.size()));
    Raw(name.data(), name.size());
  }
  void Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }

  bool binary_;
  bool doubles_;
  // An emitter fills one of the two buffers, chosen by binary_, and the other stays empty. That
  // holds because EmitFile and EmitUnknownChild check Binary() before they use the calls made for
  // one form.
  std::string text_;
  std::vector<uint8_t> bytes_;
};

// Gives three floats per vector in x, y, z order, which is why callers pass 3 as the record size
// to Floats.
std::vector<float> Flatten(const std::vector<Vec3>& vectors) {
  std::vector<float> out;
  for (const Vec3& v : vectors) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

// The two forms are not the same object: text writes "inner" with two values, binary writes
// "thing" with three values, a nested object and a reference. Tests can expect both to be skipped,
// but not to be equal.
void EmitUnknownChild(XEmitter& out) {
  if (out.Binary()) {
    out.BinaryUnknownChild();
  } else {
    out.Text(TEXT_UNKNOWN_CHILD);
  }
}

void EmitMaterial(XEmitter& out, const XWriterMaterial& m) {
  out.Begin("Material", m.name);
  out.Floats({m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]});
  // A single value closes with its own semicolon, so a power of 5 gives "5;", while the four
  // diffuse values above give "1;1;1;1;;".
  out.Floats({m.power}, 1);
  out.Floats({m.specular[0], m.specular[1], m.specular[2]});
  out.Floats({m.emissive[0], m.emissive[1], m.emissive[2]});
  if (!m.texture.empty()) {
    out.Begin("TextureFilename", "");
    out.String(m.texture);
    out.End();
  }
  out.End();
}

void EmitMesh(XEmitter& out, const XWriterMesh& mesh) {
  out.Begin("Mesh", mesh.name);
  // The vertex count, vertices and faces must come first and in this order, as the Mesh template
  // declares them; child objects may only follow.
  out.Integers({static_cast<uint32_t>(mesh.positions.size())});
  out.Floats(Flatten(mesh.positions), 3);
  out.Polygons(mesh.faces);
  // Placed before the normals, texture coordinates and materials, so a reader that skips it badly
  // loses the children after it.
  if (mesh.unknownChild) EmitUnknownChild(out);
  if (!mesh.normals.empty()) {
    out.Begin("MeshNormals", "");
    out.Integers({static_cast<uint32_t>(mesh.normals.size())});
    out.Floats(Flatten(mesh.normals), 3);
    // With no normal faces of its own the mesh reuses the position indices, so `normals` must then
    // have an entry for each position a face uses.
    out.Polygons(mesh.normalFaces.empty() ? mesh.faces : mesh.normalFaces);
    out.End();
  }
  if (!mesh.uvs.empty()) {
    out.Begin("MeshTextureCoords", "");
    out.Integers({static_cast<uint32_t>(mesh.uvs.size())});
    std::vector<float> values;
    for (const TexCoord& uv : mesh.uvs) values.insert(values.end(), {uv.u, uv.v});
    out.Floats(values, 2);
    out.End();
  }
  if (!mesh.materials.empty() || !mesh.materialReferences.empty()) {
    out.Begin("MeshMaterialList", "");
    // Inline materials and references share one index range, so the count is their sum.
    out.Integers({static_cast<uint32_t>(mesh.materials.size() + mesh.materialReferences.size())});
    out.Integers({static_cast<uint32_t>(mesh.faces.size())});
    // Every face gets material 0. That is the first inline material, or the first reference when
    // there are no inline ones; the others are listed but no face uses them.
    out.Integers(std::vector<uint32_t>(mesh.faces.size(), 0));
    for (const XWriterMaterial& m : mesh.materials) EmitMaterial(out, m);
    for (const std::string& name : mesh.materialReferences) out.Reference(name);
    out.End();
  }
  out.End();
}

void EmitFrame(XEmitter& out, const XWriterFrame& frame) {
  out.Begin("Frame", frame.name);
  // Without a matrix the object is left out, not written as an identity, so a reader's default
  // applies.
  if (frame.hasMatrix) {
    out.Begin("FrameTransformMatrix", "");
    std::vector<float> values;
    for (const auto& row : frame.matrix.m) values.insert(values.end(), row, row + 4);
    // The rows go out as a single record, so the separators in text are plain semicolons with a
    // double one at the very end.
    out.Floats(values);
    out.End();
  }
  for (const XWriterMesh& mesh : frame.meshes) EmitMesh(out, mesh);
  // Child frames are written before this frame's End, so the nesting of the braces carries the
  // hierarchy.
  for (const XWriterFrame& child : frame.frames) EmitFrame(out, child);
  out.End();
}

void EmitFile(XEmitter& out, const XWriterFile& file) {
  if (file.templates && !out.Binary()) out.Text(TEXT_TEMPLATES);
  if (file.unknownObjects) {
    if (out.Binary()) {
      out.BinaryUnknown();
    } else {
      out.Text(TEXT_UNKNOWN);
    }
  }
  // Top-level materials come before the meshes, so a name is defined before a material list refers
  // to it.
  for (const XWriterMaterial& m : file.materials) EmitMaterial(out, m);
  for (const XWriterMesh& mesh : file.meshes) EmitMesh(out, mesh);
  for (const XWriterFrame& frame : file.frames) EmitFrame(out, frame);
}

}  // namespace

std::string WriteXText(const XWriterFile& file) {
  XEmitter out(false);
  out.Text("xof 0303txt 0032\n");
  EmitFile(out, file);
  return out.TextOut();
}

std::vector<uint8_t> WriteXBinary(const XWriterFile& file, bool doubles) {
  XEmitter out(true, doubles);
  const char* header = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
  // Copies the 16 characters without the terminating zero; the first token must start at offset
  // 16. The last four characters have to agree with the width Floats writes.
  out.BytesOut().assign(header, header + 16);
  EmitFile(out, file);
  return out.BytesOut();
}

// `file` must hold at least the 16-byte header. `blockSize` must be above zero, or the loop never
// advances, and small enough for the 16-bit sizes stored with each block.
std::vector<uint8_t> CompressX(std::span<const uint8_t> file, size_t blockSize) {
  std::vector<uint8_t> out(file.begin(), file.begin() + 16);
  // Offsets 8 to 11 hold "txt " or "bin ", so the first letter decides the new tag. The version
  // before it and the float size after it stay as they are.
  std::memcpy(out.data() + 8, file[8] == 'b' ? "bzip" : "tzip", 4);
  // The stated size is that of the uncompressed file including its 16-byte header, though the
  // header itself is not compressed.
  uint32_t total = static_cast<uint32_t>(file.size());
  out.insert(out.end(), reinterpret_cast<uint8_t*>(&total), reinterpret_cast<uint8_t*>(&total) + 4);

  // Each block is a complete raw deflate stream whose dictionary is the 32 KB of data before it.
  std::span<const uint8_t> body = file.subspan(16);
  // A body of 70000 bytes with the default block size gives blocks at 0, 32768 and 65536, the last
  // one 4464 bytes long. An empty body gives no blocks.
  for (size_t start = 0; start < body.size(); start += blockSize) {
    std::span<const uint8_t> block = body.subspan(start, std::min(blockSize, body.size() - start));
    z_stream stream{};
    // Negative window bits select raw deflate, without the zlib header and checksum.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The first block has no history and sets no dictionary. Later ones may refer back into
    // earlier blocks, so a reader has to keep its previous output when it starts the next stream.
    size_t history = std::min<size_t>(start, 32768);
    if (history > 0) deflateSetDictionary(&stream, body.data() + start - history, static_cast<uInt>(history));
    // The bound is asked for after the stream is set up, so it fits these settings and one deflate
    // call with Z_FINISH has room for the whole block.
    std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(block.size())));
    stream.next_in = const_cast<Bytef*>(block.data());
    stream.avail_in = static_cast<uInt>(block.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);

    // The uncompressed size comes first. The second size counts the two signature bytes as well:
    // 100 packed bytes are stated as 102.
    uint16_t sizes[2] = {static_cast<uint16_t>(block.size()), static_cast<uint16_t>(packed.size() + 2)};
    out.insert(out.end(), reinterpret_cast<uint8_t*>(sizes), reinterpret_cast<uint8_t*>(sizes) + 4);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<uint8_t> CompressX(const std::string& file, size_t blockSize) {
  return CompressX(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                   blockSize);
}

XWriterMesh MakeXCube(float side) {
  float h = side / 2;
  XWriterMesh cube;
  cube.name = "Cube";
  for (uint32_t i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z. With side 2, corner 5 (binary
    // 101) is at (1, -1, 1).
    cube.positions.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    // v runs against y, so the upper corners get 0. Corners are shared between quads, so only the
    // two faces across z show the full texture square.
    cube.uvs.push_back({i & 1 ? 1.0f : 0.0f, i & 2 ? 0.0f : 1.0f});
  }
  // Quad n must face along normals[n], because normalFaces below pairs them by index. In quad 0,
  // corners 0, 2, 3 go up and then right at z = -h, which is clockwise seen from outside.
  cube.faces = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {4, 0, 1, 5}, {2, 6, 7, 3}};
  cube.normals = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (uint32_t n = 0; n < 6; ++n) cube.normalFaces.push_back({n, n, n, n});
  return cube;
}

XWriterMesh MakeXGrid(int columns, int rows) {
  XWriterMesh grid;
  grid.name = "Grid";
  for (int y = 0; y <= rows; ++y) {
    for (int x = 0; x <= columns; ++x) {
      grid.positions.push_back({static_cast<float>(x), 0.0f, static_cast<float>(y)});
      // Both counts must be at least 1; a zero would divide zero by zero here.
      grid.uvs.push_back({static_cast<float>(x) / columns, static_cast<float>(y) / rows});
    }
  }
  uint32_t stride = static_cast<uint32_t>(columns + 1);
  for (uint32_t y = 0; y < static_cast<uint32_t>(rows); ++y) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(columns); ++x) {
      // With 2 columns the stride is 3, so the cell at x = 1, y = 0 has a = 1 and gives triangles
      // {1, 4, 5} and {1, 5, 2}. They share the diagonal from a to the opposite corner and, by the
      // cube's winding, both face +y.
      uint32_t a = y * stride + x;
      grid.faces.push_back({a, a + stride, a + stride + 1});
      grid.faces.push_back({a, a + stride + 1, a + 1});
    }
  }
  return grid;
}

}  // namespace kq::testing
