// The X and KQP cube pair.
#include "support/cube_pair.h"

#include <cstdint>

namespace kq::testing {
namespace {

constexpr float X_SCALE = 5.0f;

}  // namespace

XWriterFile CubePairX() {
  XWriterFile file;
  file.meshes = {MakeXCube(1)};
  return file;
}

KqpModel CubePairKqp() {
  const XWriterMesh cube = MakeXCube(1);
  KqpModel model;
  for (const Vec3& p : cube.positions)
    model.positions.push_back({X_SCALE * p.x, X_SCALE * p.y, X_SCALE * p.z});
  for (const Vec3& n : cube.normals) model.normals.push_back({n.x, n.y, n.z});
  for (const TexCoord& uv : cube.uvs) model.uvs.push_back({uv.u, uv.v});
  model.colors = {{255, 255, 255, 255}};
  // Each side as the X loader splits it: the fan triangles (0, k, k + 1) of its corners.
  for (size_t f = 0; f < cube.faces.size(); ++f) {
    auto corner = [&](size_t k) -> KqpCorner {
      const auto vertex = static_cast<uint16_t>(cube.faces[f][k]);
      return {vertex, static_cast<uint16_t>(cube.normalFaces[f][k]), 0, vertex};
    };
    for (size_t k = 1; k + 1 < cube.faces[f].size(); ++k) {
      KqpFace face;
      face.corners = {corner(0), corner(k), corner(k + 1)};
      model.faces.push_back(face);
    }
  }
  // Bound automatically on load, as the X loader's vertices are.
  model.skin.assign(cube.positions.size(), KqpSkin{0, 0, 0.0f, 1});
  model.groups = {KqpGroup{}};
  model.groups[0].name = "cube";
  model.motions = {KqpMotion{1, "rest", 60}};
  for (const char* name : {"root", "bone"}) {
    KqpBone bone;
    bone.name = name;
    bone.keyLists = {{KqpKey{}}};
    model.bones.push_back(bone);
  }
  return model;
}

}  // namespace kq::testing
