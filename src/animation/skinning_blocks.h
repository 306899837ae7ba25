// Four-wide forms of the skinning and normal steps (four vertices or four faces per call), doing
// each lane's float operations in the same order as the one-at-a-time forms so the bits agree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/math_types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KQ_SKINNING_BLOCKS 1
#else
#define KQ_SKINNING_BLOCKS 0
#endif

namespace kq {

#if KQ_SKINNING_BLOCKS

static_assert(sizeof(Vec3) == 3 * sizeof(float), "four points are read and written as twelve floats");

// x, y and z of four points, one point per lane.
struct PointBlock {
  __m128 x, y, z;
};

// Four consecutive points (48 bytes) into lanes.
inline PointBlock LoadPointBlock(const Vec3* p) {
  const float* f = &p->x;
  const __m128 a = _mm_loadu_ps(f);      // x0 y0 z0 x1
  const __m128 b = _mm_loadu_ps(f + 4);  // y1 z1 x2 y2
  const __m128 c = _mm_loadu_ps(f + 8);  // z2 x3 y3 z3
  PointBlock out;
  out.x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  out.y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                         _MM_SHUFFLE(2, 0, 2, 0));
  out.z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                         _MM_SHUFFLE(2, 0, 2, 0));
  return out;
}

// Lanes back into four consecutive points.
inline void StorePointBlock(Vec3* p, const PointBlock& v) {
  float* f = &p->x;
  const __m128 a = _mm_shuffle_ps(_mm_unpacklo_ps(v.x, v.y), _mm_shuffle_ps(v.z, v.x, _MM_SHUFFLE(1, 1, 0, 0)),
                                  _MM_SHUFFLE(2, 0, 1, 0));
  const __m128 b = _mm_shuffle_ps(_mm_shuffle_ps(v.y, v.z, _MM_SHUFFLE(1, 1, 1, 1)),
                                  _mm_shuffle_ps(v.x, v.y, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 c = _mm_shuffle_ps(_mm_shuffle_ps(v.z, v.x, _MM_SHUFFLE(3, 3, 2, 2)),
                                  _mm_shuffle_ps(v.y, v.z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  _mm_storeu_ps(f, a);
  _mm_storeu_ps(f + 4, b);
  _mm_storeu_ps(f + 8, c);
}

inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// (p - pivot) through the pose: x*m00 + y*m10 + z*m20 + m30 per lane, added left to right.
inline PointBlock BoneBlock(const PointBlock& p, const Vec3& pivot, const Matrix4& pose) {
  const float(&m)[4][4] = pose.m;
  const __m128 x = _mm_sub_ps(p.x, _mm_set1_ps(pivot.x));
  const __m128 y = _mm_sub_ps(p.y, _mm_set1_ps(pivot.y));
  const __m128 z = _mm_sub_ps(p.z, _mm_set1_ps(pivot.z));
  const auto axis = [&](int j) {
    const __m128 sum = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(m[0][j])), _mm_mul_ps(y, _mm_set1_ps(m[1][j])));
    return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(z, _mm_set1_ps(m[2][j]))), _mm_set1_ps(m[3][j]));
  };
  return {axis(0), axis(1), axis(2)};
}

// Four points of one bone pair: the blend for 0 < w < 1, bone 1 alone for w == 1 and bone 2 alone
// otherwise, chosen per lane after computing all three.
[[gnu::always_inline]] inline void SkinPointBlock(const Vec3* points, __m128 weights, const Vec3& pivot1, const Matrix4& pose1,
                           const Vec3& pivot2, const Matrix4& pose2, Vec3* out) {
  const PointBlock p = LoadPointBlock(points);
  const PointBlock q1 = BoneBlock(p, pivot1, pose1);
  const PointBlock q2 = BoneBlock(p, pivot2, pose2);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 rest = _mm_sub_ps(one, weights);
  const __m128 blends = _mm_and_ps(_mm_cmpgt_ps(weights, _mm_setzero_ps()), _mm_cmplt_ps(weights, one));
  const __m128 firstOnly = _mm_cmpeq_ps(weights, one);
  PointBlock r;
  r.x = Select(blends, _mm_add_ps(q1.x, _mm_mul_ps(rest, _mm_sub_ps(q2.x, q1.x))), Select(firstOnly, q1.x, q2.x));
  r.y = Select(blends, _mm_add_ps(q1.y, _mm_mul_ps(rest, _mm_sub_ps(q2.y, q1.y))), Select(firstOnly, q1.y, q2.y));
  r.z = Select(blends, _mm_add_ps(q1.z, _mm_mul_ps(rest, _mm_sub_ps(q2.z, q1.z))), Select(firstOnly, q1.z, q2.z));
  StorePointBlock(out, r);
}

// Unit normals of four faces from their corners 0, 1 and 2 (the zero vector for a face without
// area), into nx, ny, nz by lane.
inline void FaceNormalBlock(const Vec3* const (&corners)[4][3], float (&nx)[4], float (&ny)[4], float (&nz)[4]) {
  __m128 c[3][3];
  for (int k = 0; k < 3; ++k) {
    c[k][0] = _mm_setr_ps(corners[0][k]->x, corners[1][k]->x, corners[2][k]->x, corners[3][k]->x);
    c[k][1] = _mm_setr_ps(corners[0][k]->y, corners[1][k]->y, corners[2][k]->y, corners[3][k]->y);
    c[k][2] = _mm_setr_ps(corners[0][k]->z, corners[1][k]->z, corners[2][k]->z, corners[3][k]->z);
  }
  const __m128 ax = _mm_sub_ps(c[1][0], c[0][0]);
  const __m128 ay = _mm_sub_ps(c[1][1], c[0][1]);
  const __m128 az = _mm_sub_ps(c[1][2], c[0][2]);
  const __m128 bx = _mm_sub_ps(c[2][0], c[1][0]);
  const __m128 by = _mm_sub_ps(c[2][1], c[1][1]);
  const __m128 bz = _mm_sub_ps(c[2][2], c[1][2]);
  const __m128 x = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
  const __m128 y = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
  const __m128 z = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
  const __m128 length =
      _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  const __m128 hasArea = _mm_cmpgt_ps(length, _mm_setzero_ps());
  _mm_storeu_ps(nx, _mm_and_ps(hasArea, _mm_div_ps(x, length)));
  _mm_storeu_ps(ny, _mm_and_ps(hasArea, _mm_div_ps(y, length)));
  _mm_storeu_ps(nz, _mm_and_ps(hasArea, _mm_div_ps(z, length)));
}

// Four consecutive normal sums divided by their face counts where two or more faces met.
inline void AverageNormalBlock(Vec3* sums, const int32_t* counts) {
  const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
  const __m128 shared = _mm_castsi128_ps(_mm_cmpgt_epi32(n, _mm_set1_epi32(1)));
  if (_mm_movemask_ps(shared) == 0) return;
  const __m128 divisor = Select(shared, _mm_cvtepi32_ps(n), _mm_set1_ps(1.0f));
  PointBlock s = LoadPointBlock(sums);
  s.x = Select(shared, _mm_div_ps(s.x, divisor), s.x);
  s.y = Select(shared, _mm_div_ps(s.y, divisor), s.y);
  s.z = Select(shared, _mm_div_ps(s.z, divisor), s.z);
  StorePointBlock(sums, s);
}

#endif

}  // namespace kq
