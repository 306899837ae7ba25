// Matrix, quaternion and spline functions shared by the scene math: 4 x 4 row-major float matrices
// used with row vectors (p' = p x M), angles in degrees, quaternions (x, y, z, w).
#pragma once

#include "base/math_types.h"

namespace kq {

// 2 pi as the single-precision constant the angle conversions use.
inline constexpr float TWO_PI = 6.2831855f;

Matrix4 MatrixIdentity();
// C = A x B: a point transformed by C is transformed by A first, then by B.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// p x M with the translation row; no division by w.
Vec3 TransformPoint(const Vec3& p, const Matrix4& m);

Matrix4 MatrixTranslation(float x, float y, float z);
Matrix4 MatrixScaling(float x, float y, float z);
Matrix4 MatrixRotationX(float degrees);
Matrix4 MatrixRotationY(float degrees);
Matrix4 MatrixRotationZ(float degrees);

// Scaling, rotation about X by b, about Y by a, about Z by -c, then translation.
Matrix4 ComposeObjectMatrix(float px, float py, float pz, float a, float b, float c, float sx, float sy,
                            float sz);
Matrix4 ComposeObjectMatrix(const Vec3& position, const Vec3& angles, const Vec3& scale);

// The rotation matrix of a quaternion, in the transposed form the kit's bone data is made for: it
// turns row vectors the opposite way from the common row-vector convention.
Matrix4 MatrixFromQuaternion(const Quaternion& q);
// Scaling, quaternion rotation, then translation.
Matrix4 ComposeBoneMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);
// q / |q|, or (0, 0, 0, 1) when |q| is below 1e-7.
Quaternion QuaternionNormalize(const Quaternion& q);

// Flattens points onto the plane y = 0 along direction d; d.y must not be 0.
Matrix4 MatrixShadowProjection(float dx, float dy, float dz);

// Uniform Catmull-Rom value between p1 (t = 0) and p2 (t = 1).
float CatmullRom(float p0, float p1, float p2, float p3, float t);

}  // namespace kq
