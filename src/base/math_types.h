// Plain single-precision vector and matrix types shared by the scene, animation and drawing code.
// Matrices are row-major and used with row vectors (p' = p x M): rows 1..3 hold the axes, row 4 the
// translation.
#pragma once

namespace kq {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Rotation quaternion (x, y, z, w); the default is no rotation.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

}  // namespace kq
