// Matrix, quaternion and spline functions: exact results worked out from their defining formulas.
#include "base/matrix_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kq {
namespace {

Matrix4 FromRows(std::initializer_list<float> values) {
  Matrix4 m;
  int i = 0;
  for (float v : values) {
    m.m[i / 4][i % 4] = v;
    ++i;
  }
  return m;
}

void ExpectMatrixEq(const Matrix4& expected, const Matrix4& actual) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(expected.m[r][c], actual.m[r][c]) << "element " << 4 * r + c;
  }
}

void ExpectVecEq(const Vec3& expected, const Vec3& actual) {
  EXPECT_EQ(expected.x, actual.x);
  EXPECT_EQ(expected.y, actual.y);
  EXPECT_EQ(expected.z, actual.z);
}

TEST(MatrixMath, MultiplyAppliesTheFirstMatrixFirst) {
  const Matrix4 a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix4 b = FromRows({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1});
  // C[r][c] = sum over k of A[r][k] * B[k][c].
  ExpectMatrixEq(FromRows({5, 10, 1, 10, 17, 22, 5, 26, 29, 34, 9, 42, 41, 46, 13, 58}),
                 MatrixMultiply(a, b));

  // Translate then scale: the translation is scaled too.
  const Vec3 p =
      TransformPoint({0, 0, 0}, MatrixMultiply(MatrixTranslation(1, 2, 3), MatrixScaling(2, 3, 4)));
  ExpectVecEq({2, 6, 12}, p);
}

TEST(MatrixMath, TransformPointUsesRowVectorsAndIgnoresW) {
  const Matrix4 m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  ExpectVecEq({51, 58, 65}, TransformPoint({1, 2, 3}, m));
}

TEST(MatrixMath, TranslationAndScaling) {
  ExpectMatrixEq(FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, -5, 6, 1}), MatrixTranslation(4, -5, 6));
  ExpectMatrixEq(FromRows({2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}), MatrixScaling(2, -3, 0.5f));
}

// At 70 degrees the two angle forms round differently: 2 pi / (360 / 70) for X and Z,
// 70 x (1 / 360) x 2 pi for Y.
constexpr float ANGLE_70_XZ = 0x1.38c354p+0f;
constexpr float ANGLE_70_Y = 0x1.38c356p+0f;

TEST(MatrixMath, RotationsUseTheirOwnAngleForm) {
  const float cx = std::cos(ANGLE_70_XZ);
  const float sx = std::sin(ANGLE_70_XZ);
  const float cy = std::cos(ANGLE_70_Y);
  const float sy = std::sin(ANGLE_70_Y);
  ASSERT_NE(cx, cy);  // the case only shows the form when the two angles differ
  ExpectMatrixEq(FromRows({1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1}), MatrixRotationX(70));
  ExpectMatrixEq(FromRows({cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1}), MatrixRotationY(70));
  ExpectMatrixEq(FromRows({cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), MatrixRotationZ(70));
  ExpectMatrixEq(MatrixIdentity(), MatrixRotationX(0));
  ExpectMatrixEq(MatrixIdentity(), MatrixRotationY(0));
}

TEST(MatrixMath, ComposeObjectMatrixOrderIsScaleXYZTranslate) {
  // Angles (a, b, c) = (70, 30, 150): Y by 70, X by 30, Z by -150.
  const float ca = std::cos(ANGLE_70_Y), sa = std::sin(ANGLE_70_Y);
  const float angleB = 0x1.0c1524p-1f;   // 2 pi / (360 / 30)
  const float angleC = -0x1.4f1a6cp+1f;  // 2 pi / (360 / -150)
  const float cb = std::cos(angleB), sb = std::sin(angleB);
  const float cc = std::cos(angleC), sc = std::sin(angleC);
  const float kx = 2, ky = 3, kz = 0.5f;
  // Rows of scale x RotX x RotY, worked out term by term (every entry is a single product).
  const float r0[3] = {kx * ca, 0, kx * -sa};
  const float r1[3] = {(ky * sb) * sa, ky * cb, (ky * sb) * ca};
  const float r2[3] = {(kz * cb) * sa, -(kz * sb), (kz * cb) * ca};
  auto rz = [&](const float* r) {
    return std::array<float, 3>{r[0] * cc - r[1] * sc, r[0] * sc + r[1] * cc, r[2]};
  };
  const auto q0 = rz(r0), q1 = rz(r1), q2 = rz(r2);
  ExpectMatrixEq(
      FromRows({q0[0], q0[1], q0[2], 0, q1[0], q1[1], q1[2], 0, q2[0], q2[1], q2[2], 0, 7, 8, 9, 1}),
      ComposeObjectMatrix(7, 8, 9, 70, 30, 150, kx, ky, kz));
  ExpectMatrixEq(ComposeObjectMatrix(7, 8, 9, 70, 30, 150, kx, ky, kz),
                 ComposeObjectMatrix(Vec3{7, 8, 9}, Vec3{70, 30, 150}, Vec3{kx, ky, kz}));
}

TEST(MatrixMath, ComposeObjectMatrixAngleMeanings) {
  const float c90 = std::cos(0x1.921fb6p+0f);  // the float cosine of 90 degrees, not quite 0
  // The first angle turns about Y: (1, 0, 0) goes to (0, 0, -1).
  ExpectVecEq({c90, 0, -1}, TransformPoint({1, 0, 0}, ComposeObjectMatrix(0, 0, 0, 90, 0, 0, 1, 1, 1)));
  // The second about X: (0, 1, 0) goes to (0, 0, 1).
  ExpectVecEq({0, c90, 1}, TransformPoint({0, 1, 0}, ComposeObjectMatrix(0, 0, 0, 0, 90, 0, 1, 1, 1)));
  // The third about Z, negated: (1, 0, 0) goes to (0, -1, 0).
  ExpectVecEq({c90, -1, 0}, TransformPoint({1, 0, 0}, ComposeObjectMatrix(0, 0, 0, 0, 0, 90, 1, 1, 1)));
}

TEST(MatrixMath, QuaternionMatrixIsTheTransposedForm) {
  ExpectMatrixEq(MatrixIdentity(), MatrixFromQuaternion({0, 0, 0, 1}));
  // Every element from its formula, for an unnormalised quaternion (1, 2, 3, 4).
  ExpectMatrixEq(FromRows({-25, -20, 22, 0, 28, -19, 4, 0, -10, 20, -9, 0, 0, 0, 0, 1}),
                 MatrixFromQuaternion({1, 2, 3, 4}));
  // 120 degrees about (1, 1, 1): the common row-vector form sends x to y; this form sends x to z.
  ExpectVecEq({0, 0, 1}, TransformPoint({1, 0, 0}, MatrixFromQuaternion({0.5f, 0.5f, 0.5f, 0.5f})));
}

TEST(MatrixMath, ComposeBoneMatrixScalesRotatesThenTranslates) {
  const Matrix4 m = ComposeBoneMatrix({10, 20, 30}, {0.5f, 0.5f, 0.5f, 0.5f}, {2, 3, 4});
  ExpectMatrixEq(FromRows({0, 0, 2, 0, 3, 0, 0, 0, 0, 4, 0, 0, 10, 20, 30, 1}), m);
  ExpectVecEq({13, 24, 32}, TransformPoint({1, 1, 1}, m));
}

TEST(MatrixMath, QuaternionNormalize) {
  struct Case {
    Quaternion in;
    Quaternion out;
  };
  const Case cases[] = {
      {{0, 3, 0, 4}, {0, 3.0f / 5.0f, 0, 4.0f / 5.0f}},
      {{0, 0, 0, -2}, {0, 0, 0, -1}},
      {{0, 0, 0, 0}, {0, 0, 0, 1}},
      {{5e-8f, 0, 0, 0}, {0, 0, 0, 1}},  // length below 1e-7
      {{NAN, 0, 0, 1}, {0, 0, 0, 1}},    // damaged data gives no rotation instead of NaN
  };
  for (const Case& c : cases) {
    const Quaternion q = QuaternionNormalize(c.in);
    EXPECT_EQ(c.out.x, q.x);
    EXPECT_EQ(c.out.y, q.y);
    EXPECT_EQ(c.out.z, q.z);
    EXPECT_EQ(c.out.w, q.w);
  }
}

TEST(MatrixMath, ShadowProjectionFlattensAlongTheDirection) {
  const Matrix4 m = MatrixShadowProjection(1, -2, 4);
  ExpectMatrixEq(FromRows({1, 0, 0, 0, 0.5f, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1}), m);
  ExpectVecEq({1, 0, 4}, TransformPoint({0, 2, 0}, m));
}

TEST(MatrixMath, CatmullRom) {
  struct Case {
    float p0, p1, p2, p3, t, expected;
  };
  const Case cases[] = {
      {1, 2, 4, 8, 0, 2},
      {1, 2, 4, 8, 1, 4},
      {1, 2, 4, 8, 0.5f, 2.8125f},
      {0, 0, 10, 10, 0.5f, 5},
      // Rounded in the order of the formula: tangents, then the four Hermite terms left to right.
      {0.1f, 1.7f, 3.3f, -2.9f, 0.3f, 0x1.367d58p+1f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CatmullRom(c.p0, c.p1, c.p2, c.p3, c.t)) << c.p1 << " " << c.p2 << " t=" << c.t;
  }
  // Four equal values stay put up to the rounding of the basis functions.
  EXPECT_FLOAT_EQ(3.7f, CatmullRom(3.7f, 3.7f, 3.7f, 3.7f, 0.37f));
}

}  // namespace
}  // namespace kq
