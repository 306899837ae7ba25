// X file reading: the header, inflation of compressed bodies, and the objects that make the static
// mesh (frames, meshes, normals, texture coordinates, materials); every other object is skipped.
#include "formats/x_file_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ascii_case.h"
#include "base/matrix_math.h"
#include "formats/mszip.h"
#include "formats/x_mesh_collapse.h"
#include "formats/x_tokens.h"

namespace kq {
namespace {

constexpr size_t X_HEADER_SIZE = 16;
constexpr size_t TEXTURE_NAME_LIMIT = NAME_CAPACITY - 1;
// Positions, normals and texture coordinates are read straight into their arrays as runs of floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(TexCoord) == 2 * sizeof(float));

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// Where an object stands decides which objects inside it are read.
enum class Scope : uint8_t { Top, Frame, Mesh, MaterialList, Material };

struct FrameNode {
  int parent = 0;
  Matrix4 local;
};

// The vertices one Mesh added, and the frame it sits in.
struct MeshPart {
  int frame = 0;
  size_t begin = 0;
  size_t end = 0;
};

struct NamedMaterial {
  std::string_view name;
  XMaterial material;
};

// The arrays a parse works in, kept on the thread from one file to the next so that reading a small
// file allocates nothing; after a large one they are let go.
struct XParseScratch {
  std::vector<FrameNode> frames;  // frame 0 stands for the file itself
  std::vector<MeshPart> parts;
  std::vector<NamedMaterial> named;
  XMeshData data;
  XCollapseScratch collapse;
  std::vector<Matrix4> world;
  std::vector<uint8_t> inflated;

  void Clear() {
    frames.assign(1, FrameNode{});
    parts.clear();
    named.clear();
    data.Clear();
    inflated.clear();
  }

  // Memory kept beyond this many bytes goes back once the file is read.
  static constexpr size_t KEPT_BYTES = size_t{1} << 20;
  void Trim() {
    named.clear();  // its names point into the file's bytes
    const size_t held = data.positions.capacity() * sizeof(Vec3) + data.normals.capacity() * sizeof(Vec3) +
                        data.uvs.capacity() * sizeof(TexCoord) +
                        (data.faces.indices.capacity() + data.normalFaces.indices.capacity() +
                         data.faces.starts.capacity() + data.normalFaces.starts.capacity() +
                         collapse.normalOf.capacity() + collapse.nextDuplicate.capacity()) *
                            sizeof(uint32_t) +
                        frames.capacity() * sizeof(FrameNode) + world.capacity() * sizeof(Matrix4) +
                        inflated.capacity();
    if (held > KEPT_BYTES) *this = XParseScratch{};
  }
};

class XParser {
 public:
  XParser(XTokenStream& tokens, XMesh& mesh, XParseScratch& scratch)
      : tokens_(tokens),
        mesh_(mesh),
        frames_(scratch.frames),
        parts_(scratch.parts),
        named_(scratch.named),
        data_(scratch.data),
        scratch_(scratch.collapse),
        world_(scratch.world) {}

  XReadResult Run() {
    if (!ReadObjects(Scope::Top, 0, 0)) return result_;
    ApplyFrames();
    return mesh_.indices.empty() ? XReadResult::NoMesh : XReadResult::Ok;
  }

 private:
  bool Fail(XReadResult result) {
    result_ = result;
    return false;
  }
  bool Damaged() { return Fail(XReadResult::Damaged); }

  // Reads objects until the closing brace of the enclosing object, or the end at the top level.
  bool ReadObjects(Scope scope, int frame, int depth) {
    for (;;) {
      switch (tokens_.Next()) {
        case XToken::End:
          return scope == Scope::Top ? true : Damaged();
        case XToken::Error:
          return Damaged();
        case XToken::CloseBrace:
          return scope == Scope::Top ? Damaged() : true;
        case XToken::OpenBrace:
          if (!ReadReference(scope, depth + 1)) return false;
          break;
        case XToken::Template:
          if (tokens_.Next() != XToken::Name || tokens_.Next() != XToken::OpenBrace) return Damaged();
          if (depth + 1 > X_MAX_DEPTH || !tokens_.SkipObject(depth + 1)) return Damaged();
          break;
        case XToken::Name: {
          std::string_view type = tokens_.Text();
          std::string_view name;
          XToken token = tokens_.Next();
          if (token == XToken::Name) {
            name = tokens_.Text();
            token = tokens_.Next();
          }
          if (token != XToken::OpenBrace || depth + 1 > X_MAX_DEPTH) return Damaged();
          if (!ReadObject(scope, type, name, frame, depth + 1)) return false;
          break;
        }
      }
    }
  }

  // "{ name }" or "{ <guid> }": a reference to an object defined earlier; only material lists
  // use them.
  bool ReadReference(Scope scope, int depth) {
    if (depth > X_MAX_DEPTH) return Damaged();
    std::string_view name;
    XToken token = tokens_.Next();
    if (token == XToken::Name) {
      name = tokens_.Text();
      token = tokens_.Next();
    }
    if (token != XToken::CloseBrace) return Damaged();
    if (scope == Scope::MaterialList) {
      const XMaterial* found = nullptr;
      for (const NamedMaterial& named : named_) {
        if (!name.empty() && named.name == name) {
          found = &named.material;
          break;
        }
      }
      // An unknown name still takes its place in the list, so later materials keep theirs.
      data_.materials.push_back(found ? *found : XMaterial{});
    }
    return true;
  }

  // The body of an object whose opening brace was read, up to and including its closing brace.
  bool ReadObject(Scope scope, std::string_view type, std::string_view name, int frame, int depth) {
    bool framed = scope == Scope::Top || scope == Scope::Frame;
    if (framed && EqualsIgnoringCase(type, "Frame")) return ReadFrame(frame, depth);
    if (framed && EqualsIgnoringCase(type, "Mesh")) return ReadMesh(frame, depth);
    if (scope == Scope::Frame && EqualsIgnoringCase(type, "FrameTransformMatrix"))
      return ReadMatrix(frame, depth);
    if ((scope == Scope::Top || scope == Scope::MaterialList) && EqualsIgnoringCase(type, "Material")) {
      return ReadMaterial(name, scope == Scope::MaterialList, depth);
    }
    if (scope == Scope::Mesh) {
      if (EqualsIgnoringCase(type, "MeshNormals")) return ReadNormals(depth);
      if (EqualsIgnoringCase(type, "MeshTextureCoords")) return ReadTextureCoords(depth);
      if (EqualsIgnoringCase(type, "MeshMaterialList")) return ReadMaterialList(frame, depth);
    }
    if (scope == Scope::Material && EqualsIgnoringCase(type, "TextureFilename"))
      return ReadTextureName(depth);
    return tokens_.SkipObject(depth) || Damaged();
  }

  bool ReadFrame(int parent, int depth) {
    frames_.push_back({parent, Matrix4{}});
    return ReadObjects(Scope::Frame, static_cast<int>(frames_.size() - 1), depth);
  }

  bool ReadMatrix(int frame, int depth) {
    Matrix4 m;
    if (!tokens_.ReadFloats(m.m, 16)) return Damaged();
    frames_[frame].local = m;
    return tokens_.SkipObject(depth) || Damaged();
  }

  // A count of records of `values` numbers each, checked against what the bytes can still hold.
  bool ReadCount(uint32_t& count, size_t values) {
    if (!tokens_.ReadUint(count)) return false;
    return static_cast<uint64_t>(count) * values <= tokens_.MaxValuesLeft();
  }

  bool ReadVectors(std::vector<Vec3>& out) {
    uint32_t count = 0;
    if (!ReadCount(count, 3)) return false;
    out.resize(count);
    return tokens_.ReadFloats(out.data(), 3 * static_cast<size_t>(count));
  }

  // Polygons as a count and, per polygon, its index count and indices; indices of `limit` or more
  // are refused.
  bool ReadPolygons(XPolygons& out, size_t limit) {
    out.Clear();
    uint32_t count = 0;
    if (!ReadCount(count, 1)) return false;
    out.starts.reserve(static_cast<size_t>(count) + 1);
    out.indices.reserve(std::min<size_t>(3 * static_cast<size_t>(count), tokens_.MaxValuesLeft()));
    for (uint32_t f = 0; f < count;) {
      // Binary files hold the faces in one integer list: the whole polygons in it are taken from
      // it directly.
      size_t available = 0;
      const uint8_t* run = tokens_.IntegerRun(available);
      size_t used = 0;
      while (run != nullptr && f < count && used < available) {
        uint32_t corners = Load32(run + 4 * used);
        if (corners > available - used - 1) break;
        for (uint32_t c = 1; c <= corners; ++c) {
          uint32_t index = Load32(run + 4 * (used + c));
          if (index >= limit) return false;
          out.indices.push_back(index);
        }
        out.starts.push_back(static_cast<uint32_t>(out.indices.size()));
        used += 1 + corners;
        ++f;
      }
      tokens_.ConsumeIntegers(used);
      if (used > 0) continue;
      // Text, or a polygon that goes on in the next list.
      uint32_t corners = 0;
      if (!ReadCount(corners, 1)) return false;
      for (uint32_t c = 0; c < corners; ++c) {
        uint32_t index = 0;
        if (!tokens_.ReadUint(index) || index >= limit) return false;
        out.indices.push_back(index);
      }
      out.starts.push_back(static_cast<uint32_t>(out.indices.size()));
      ++f;
    }
    return true;
  }

  bool ReadMesh(int frame, int depth) {
    data_.Clear();
    uint32_t count = 0;
    if (!ReadCount(count, 3)) return Damaged();
    if (count > X_MAX_VERTICES) return Fail(XReadResult::TooLarge);
    data_.positions.resize(count);
    if (!tokens_.ReadFloats(data_.positions.data(), 3 * static_cast<size_t>(count))) return Damaged();
    if (!ReadPolygons(data_.faces, data_.positions.size())) return Damaged();
    return ReadObjects(Scope::Mesh, frame, depth) && AddMesh(frame);
  }

  bool AddMesh(int frame) {
    size_t begin = mesh_.vertices.size();
    if (!AppendXMesh(data_, mesh_, scratch_)) return Fail(XReadResult::TooLarge);
    parts_.push_back({frame, begin, mesh_.vertices.size()});
    data_.Clear();
    return true;
  }

  bool ReadNormals(int depth) {
    if (!ReadVectors(data_.normals) || !ReadPolygons(data_.normalFaces, SIZE_MAX)) return Damaged();
    data_.hasNormals = true;
    return tokens_.SkipObject(depth) || Damaged();
  }

  bool ReadTextureCoords(int depth) {
    uint32_t count = 0;
    if (!ReadCount(count, 2)) return Damaged();
    data_.uvs.resize(count);
    if (!tokens_.ReadFloats(data_.uvs.data(), 2 * static_cast<size_t>(count))) return Damaged();
    return tokens_.SkipObject(depth) || Damaged();
  }

  bool ReadMaterialList(int frame, int depth) {
    uint32_t materialCount = 0;
    uint32_t faceCount = 0;
    if (!tokens_.ReadUint(materialCount) || !ReadCount(faceCount, 1)) return Damaged();
    // The material of each face; every face is drawn with the same group, so they are passed over.
    // Some writers give fewer than they announce.
    uint32_t faceMaterial = 0;
    for (uint32_t f = 0; f < faceCount && tokens_.ReadUint(faceMaterial); ++f) {
    }
    return ReadObjects(Scope::MaterialList, frame, depth);
  }

  bool ReadMaterial(std::string_view name, bool listed, int depth) {
    XMaterial material;
    // Some writers stop the colour block early; what is missing stays 0.
    float* values[] = {&material.diffuse[0],  &material.diffuse[1],  &material.diffuse[2],
                       &material.diffuse[3],  &material.power,       &material.specular[0],
                       &material.specular[1], &material.specular[2], &material.emissive[0],
                       &material.emissive[1], &material.emissive[2]};
    for (float* value : values) {
      if (!tokens_.ReadFloat(*value)) break;
    }
    XMaterial* saved = current_;
    current_ = &material;
    bool read = ReadObjects(Scope::Material, 0, depth);
    current_ = saved;
    if (!read) return false;
    if (!name.empty()) named_.push_back({name, material});
    if (listed) data_.materials.push_back(std::move(material));
    return true;
  }

  bool ReadTextureName(int depth) {
    std::string_view name;
    if (!tokens_.ReadString(name)) return Damaged();
    if (current_ != nullptr && current_->textureFileName.empty()) {
      current_->textureFileName.assign(name.substr(0, TEXTURE_NAME_LIMIT));
    }
    return tokens_.SkipObject(depth) || Damaged();
  }

  // Each mesh moves by its frame's matrix chained with those of the frames around it.
  void ApplyFrames() {
    std::vector<Matrix4>& world = world_;
    world.assign(frames_.size(), Matrix4{});
    for (size_t f = 1; f < frames_.size(); ++f) {
      world[f] = MatrixMultiply(frames_[f].local, world[frames_[f].parent]);
    }
    for (const MeshPart& part : parts_) {
      if (part.frame == 0) continue;
      std::span<XVertex> vertices(mesh_.vertices.data() + part.begin, part.end - part.begin);
      TransformXVertices(vertices, world[part.frame]);
    }
  }

  XTokenStream& tokens_;
  XMesh& mesh_;
  XReadResult result_ = XReadResult::Damaged;
  std::vector<FrameNode>& frames_;  // frame 0 stands for the file itself
  std::vector<MeshPart>& parts_;
  std::vector<NamedMaterial>& named_;
  XMaterial* current_ = nullptr;  // the material whose texture name is being read
  XMeshData& data_;
  XCollapseScratch& scratch_;
  std::vector<Matrix4>& world_;
};

struct XHeader {
  bool binary = false;
  bool compressed = false;
  bool doubles = false;
};

// "xof ", the version "0302" or "0303", the format "txt ", "bin ", "tzip" or "bzip", the float
// size "0032" or "0064".
XReadResult ReadHeader(std::span<const uint8_t> bytes, XHeader& header) {
  if (bytes.size() < X_HEADER_SIZE || std::memcmp(bytes.data(), "xof ", 4) != 0) return XReadResult::NotXFile;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), X_HEADER_SIZE);
  std::string_view version = text.substr(4, 4);
  std::string_view format = text.substr(8, 4);
  std::string_view floats = text.substr(12, 4);
  if (version != "0302" && version != "0303") return XReadResult::UnsupportedFormat;
  if (format == "txt " || format == "tzip") {
    header.binary = false;
  } else if (format == "bin " || format == "bzip") {
    header.binary = true;
  } else {
    return XReadResult::UnsupportedFormat;
  }
  header.compressed = format == "tzip" || format == "bzip";
  if (floats != "0032" && floats != "0064") return XReadResult::UnsupportedFormat;
  header.doubles = floats == "0064";
  return XReadResult::Ok;
}

// Empties the mesh but keeps its arrays' memory for the next read.
void ClearMesh(XMesh& mesh) {
  mesh.vertices.clear();
  mesh.indices.clear();
  mesh.materials.clear();
}

}  // namespace

XReadResult ReadXFile(std::span<const uint8_t> bytes, XMesh& mesh) {
  ClearMesh(mesh);
  XHeader header;
  XReadResult result = ReadHeader(bytes, header);
  if (result != XReadResult::Ok) return result;

  thread_local XParseScratch scratch;
  scratch.Clear();
  std::span<const uint8_t> body = bytes.subspan(X_HEADER_SIZE);
  std::vector<uint8_t>& inflated = scratch.inflated;
  if (header.compressed) {
    // The 32-bit size after the header is not needed: the blocks say how much each one holds.
    if (body.size() < 4) return XReadResult::Damaged;
    if (!InflateMszip(body.subspan(4), X_MAX_INFLATED, inflated)) {
      result = inflated.size() + MSZIP_BLOCK_SIZE > X_MAX_INFLATED ? XReadResult::TooLarge : XReadResult::Damaged;
      scratch.Trim();
      return result;
    }
    body = inflated;
  }
  XTokenStream tokens(body, header.binary, header.doubles);
  result = XParser(tokens, mesh, scratch).Run();
  scratch.Trim();
  if (result != XReadResult::Ok) ClearMesh(mesh);
  return result;
}

}  // namespace kq
