// The X samples read into a record compared with Assimp's reading of the same files: the same
// triangles in the same winding and the same positions, in the file's axes at the reader's scale.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/native_file_system.h"
#include "formats/x_loader.h"

namespace kq {
namespace {

struct Triangle {
  Vec3 corners[3];
};

bool Near(const Vec3& a, const Vec3& b) {
  auto close = [](float x, float y) { return std::fabs(x - y) <= 1e-4f * std::max(1.0f, std::fabs(x)); };
  return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

// Same corners in the same cyclic order, starting anywhere.
bool SameTriangle(const Triangle& a, const Triangle& b) {
  for (int shift = 0; shift < 3; ++shift) {
    if (Near(a.corners[0], b.corners[shift]) && Near(a.corners[1], b.corners[(shift + 1) % 3]) &&
        Near(a.corners[2], b.corners[(shift + 2) % 3])) {
      return true;
    }
  }
  return false;
}

// Assimp's polygons in the file's axes, fanned from their first corner: its X importer turns the
// data right-handed by negating z and reversing each polygon's corners; both are undone here.
// Frame matrices are applied by pre-transforming.
bool AssimpTriangles(const std::string& path, std::vector<Triangle>& out, std::vector<Vec3>& positions) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
  if (scene == nullptr) return false;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    auto at = [&](unsigned i) {
      const aiVector3D& v = mesh->mVertices[i];
      return Vec3{v.x * X_POSITION_SCALE, v.y * X_POSITION_SCALE, -v.z * X_POSITION_SCALE};
    };
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) positions.push_back(at(v));
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      std::vector<Vec3> corners;
      for (unsigned c = face.mNumIndices; c-- > 0;) corners.push_back(at(face.mIndices[c]));
      for (size_t c = 1; c + 1 < corners.size(); ++c)
        out.push_back({{corners[0], corners[c], corners[c + 1]}});
    }
  }
  return true;
}

// Every position of one list is in the other.
bool Covers(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  for (const Vec3& p : a) {
    bool found = false;
    for (const Vec3& q : b) found = found || Near(p, q);
    if (!found) return false;
  }
  return true;
}

TEST(XAssimpReference, SamplesGiveAssimpsTrianglesAndPositions) {
  std::filesystem::path samples = std::filesystem::path(KQ_SAMPLES_DIR) / "x";
  ASSERT_TRUE(std::filesystem::is_directory(samples)) << "no X samples at " << samples;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    std::string path = entry.path().string();
    SCOPED_TRACE(path);
    NativeFileSystem files(samples.string());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files.ReadFile(path, bytes));
    XModelReadResult read = ReadXModel(bytes, path);
    ASSERT_FALSE(read.refused);
    const ModelRecord& r = *read.record;
    std::vector<Triangle> ours;
    for (int f = 0; f < r.faceCount; ++f) {
      const Face& face = r.faces[f];
      ours.push_back({{r.positions[face.corners[0].vertex], r.positions[face.corners[1].vertex],
                       r.positions[face.corners[2].vertex]}});
    }
    std::vector<Vec3> ourPositions(r.positions.begin(), r.positions.begin() + r.vertexCount);

    std::vector<Triangle> theirs;
    std::vector<Vec3> theirPositions;
    ASSERT_TRUE(AssimpTriangles(path, theirs, theirPositions));
    ASSERT_EQ(ours.size(), theirs.size());
    std::vector<bool> matched(theirs.size(), false);
    for (size_t t = 0; t < ours.size(); ++t) {
      bool found = false;
      for (size_t u = 0; u < theirs.size() && !found; ++u) {
        if (!matched[u] && SameTriangle(ours[t], theirs[u])) matched[u] = found = true;
      }
      EXPECT_TRUE(found) << "triangle " << t << " has no match in Assimp's reading";
    }
    EXPECT_TRUE(Covers(ourPositions, theirPositions));
    EXPECT_TRUE(Covers(theirPositions, ourPositions));
    ++compared;
  }
  EXPECT_GE(compared, 5);
}

}  // namespace
}  // namespace kq
