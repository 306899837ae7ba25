// Matrix, quaternion and spline functions. Every operation is single precision and evaluated in the
// order written, because animation content was authored against exactly these results.
#include "base/matrix_math.h"

#include <cmath>

namespace kq {

// Builds the matrices that place objects and bones and flatten shadows, and interpolates values
// along a spline. The single-step matrices start from the identity that Matrix4 defaults to and
// overwrite only the cells they need. The compose functions chain them through MatrixMultiply, the
// leftmost applied first, and TransformPoint carries a point through the result. No state is
// shared, so calls may come in any order.
Matrix4 MatrixIdentity() { return Matrix4{}; }

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      c.m[r][col] = a.m[r][0] * b.m[0][col] + a.m[r][1] * b.m[1][col] + a.m[r][2] * b.m[2][col] +
                    a.m[r][3] * b.m[3][col];
    }
  }
  return c;
}

Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Matrix4 MatrixTranslation(float x, float y, float z) {
  Matrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

Matrix4 MatrixScaling(float x, float y, float z) {
  Matrix4 m;
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}

// X and Z take the angle as 2 pi / (360 / degrees), Y as degrees x (1 / 360) x 2 pi; the two forms
// round differently and both are kept.
Matrix4 MatrixRotationX(float degrees) {
  // At 0 degrees the inner division gives infinity and the outer one 0, so nothing turns; 90
  // degrees gives 2 pi / 4.
  const float a = TWO_PI / (360.0f / degrees);
  const float c = std::cos(a);
  const float s = std::sin(a);
  Matrix4 m;
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
  return m;
}

Matrix4 MatrixRotationY(float degrees) {
  const float a = degrees * (1.0f / 360.0f) * TWO_PI;
  const float c = std::cos(a);
  const float s = std::sin(a);
  Matrix4 m;
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}

Matrix4 MatrixRotationZ(float degrees) {
  const float a = TWO_PI / (360.0f / degrees);
  const float c = std::cos(a);
  const float s = std::sin(a);
  Matrix4 m;
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

Matrix4 ComposeObjectMatrix(float px, float py, float pz, float a, float b, float c, float sx, float sy,
                            float sz) {
  // Scaling comes first so that it acts along the object's own axes, and translation last so that
  // the position is neither scaled nor turned.
  Matrix4 m = MatrixMultiply(MatrixScaling(sx, sy, sz), MatrixRotationX(b));
  m = MatrixMultiply(m, MatrixRotationY(a));
  m = MatrixMultiply(m, MatrixRotationZ(-c));
  return MatrixMultiply(m, MatrixTranslation(px, py, pz));
}

// The angle fields do not follow the axis names: angles.x turns about Y, angles.y about X, and
// angles.z, negated, about Z.
Matrix4 ComposeObjectMatrix(const Vec3& position, const Vec3& angles, const Vec3& scale) {
  return ComposeObjectMatrix(position.x, position.y, position.z, angles.x, angles.y, angles.z, scale.x,
                             scale.y, scale.z);
}

// Expects a unit quaternion, since nothing here normalizes it. A quarter turn about Z, (0, 0,
// 0.7071, 0.7071), gives m[0][1] = -1 and takes +X to -Y, while MatrixRotationZ(90) takes +X to
// +Y.
Matrix4 MatrixFromQuaternion(const Quaternion& q) {
  const float x = q.x;
  const float y = q.y;
  const float z = q.z;
  const float w = q.w;
  Matrix4 m;
  m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m.m[0][1] = 2.0f * (x * y - w * z);
  m.m[0][2] = 2.0f * (x * z + w * y);
  m.m[1][0] = 2.0f * (x * y + w * z);
  m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  m.m[1][2] = 2.0f * (y * z - w * x);
  m.m[2][0] = 2.0f * (x * z - w * y);
  m.m[2][1] = 2.0f * (y * z + w * x);
  m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return m;
}

Matrix4 ComposeBoneMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale) {
  const Matrix4 m = MatrixMultiply(MatrixScaling(scale.x, scale.y, scale.z), MatrixFromQuaternion(rotation));
  return MatrixMultiply(m, MatrixTranslation(translation.x, translation.y, translation.z));
}

Quaternion QuaternionNormalize(const Quaternion& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Written so that a NaN length also gives the identity rather than a NaN rotation.
  if (!(length >= 1e-7f)) return Quaternion{};
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Matrix4 MatrixShadowProjection(float dx, float dy, float dz) {
  Matrix4 m;
  // A point slides along d until its height is 0: with d = (1, -2, 0) this cell is 0.5, so (3, 4,
  // 0) lands at x = 3 + 4 * 0.5 = 5.
  m.m[1][0] = -dx / dy;
  m.m[1][1] = 0.0f;
  m.m[1][2] = -dz / dy;
  return m;
}

float CatmullRom(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  // The tangent at p1 is half of p2 - p0, and at p2 half of p3 - p1. For 0, 0, 8, 0 at t = 0.5
  // they are 4 and 0, giving 0.125 * 4 + 0.5 * 8 = 4.5.
  const float m1 = ((p1 - p0) + (p2 - p1)) * 0.5f;
  const float m2 = ((p2 - p1) + (p3 - p2)) * 0.5f;
  return (t3 - 2.0f * t2 + t) * m1 + (t3 - t2) * m2 + (2.0f * t3 - 3.0f * t2 + 1.0f) * p1 +
         (3.0f * t2 - 2.0f * t3) * p2;
}

}  // namespace kq
