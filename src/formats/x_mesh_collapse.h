// One Mesh object of an X file as read, and how it joins the collapsed mesh: vertices shared per
// position and duplicated per distinct normal, polygons fanned into triangles.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/math_types.h"
#include "formats/x_file_reader.h"

namespace kq {

// Indexed polygons: polygon f uses indices[starts[f]] .. indices[starts[f + 1] - 1].
struct XPolygons {
  std::vector<uint32_t> indices;
  std::vector<uint32_t> starts{0};

  size_t Count() const { return starts.size() - 1; }
  void Clear() {
    indices.clear();
    starts.assign(1, 0);
  }
};

// Position indices of `faces` are below positions.size() (the reader refuses others); normal
// indices are not checked: one outside `normals` gives its corner no normal.
struct XMeshData {
  std::vector<Vec3> positions;
  XPolygons faces;
  bool hasNormals = false;
  std::vector<Vec3> normals;
  XPolygons normalFaces;      // corner by corner with `faces`
  std::vector<TexCoord> uvs;  // by position; missing ones are (0, 0)
  std::vector<XMaterial> materials;

  void Clear();
};

// Working arrays kept between meshes.
struct XCollapseScratch {
  std::vector<uint32_t> normalOf;       // by vertex of this mesh: its normal's index, or none yet
  std::vector<uint32_t> nextDuplicate;  // by vertex of this mesh: the next copy of its position
  std::vector<uint32_t> corners;        // vertices of the polygon being fanned
};

// Appends the mesh's vertices, triangles and materials to `mesh`. False (TooLarge) when the vertex
// count would pass X_MAX_VERTICES; `mesh` is then partly filled.
bool AppendXMesh(const XMeshData& data, XMesh& mesh, XCollapseScratch& scratch);

// Moves vertices by a frame matrix: positions by all of it, normals by its rotation part.
void TransformXVertices(std::span<XVertex> vertices, const Matrix4& m);

}  // namespace kq
