// Camera and light values, and the view and projection matrices made from them.
#include "scene/camera_light.h"

#include <cmath>


namespace kq {
namespace {

// Keeps the scene's camera, light, background and fade values and derives the view and projection
// matrices from them. Moving the eye or the target rebuilds the view at once, so the stored view
// matches both points after either setter. The projection depends on the back-buffer size instead
// and has to be rebuilt separately when that changes. The light and colour setters only store what
// they are given.
Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero (a degenerate look-at gives a degenerate matrix, not a crash).
Vec3 Normalise(const Vec3& v) {
  float length = std::sqrt(Dot(v, v));
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

void RebuildView(SceneLighting& scene) { scene.view = LookAtLH(scene.eye, scene.target, scene.up); }

}  // namespace

// The rows of axes turn world directions into camera space and the last row moves the eye to the
// origin. With eye (0, 0, -15), target at the origin and up (0, 1, 0), the axes are the world axes
// and m[3][2] is 15, so the target lies 15 units ahead. If up is parallel to the view direction,
// the x and y axes become zero.
Matrix4 LookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up) {
  Vec3 zAxis = Normalise(Subtract(target, eye));
  Vec3 xAxis = Normalise(Cross(up, zAxis));
  // Needs no normalising: both inputs are unit length and perpendicular, unless one is zero.
  Vec3 yAxis = Cross(zAxis, xAxis);
  Matrix4 result;
  result.m[0][0] = xAxis.x; result.m[0][1] = yAxis.x; result.m[0][2] = zAxis.x; result.m[0][3] = 0.0f;
  result.m[1][0] = xAxis.y; result.m[1][1] = yAxis.y; result.m[1][2] = zAxis.y; result.m[1][3] = 0.0f;
  result.m[2][0] = xAxis.z; result.m[2][1] = yAxis.z; result.m[2][2] = zAxis.z; result.m[2][3] = 0.0f;
  result.m[3][0] = -Dot(xAxis, eye);
  result.m[3][1] = -Dot(yAxis, eye);
  result.m[3][2] = -Dot(zAxis, eye);
  result.m[3][3] = 1.0f;
  return result;
}

Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  float yScale = 1.0f / std::tan(fovY / 2.0f);
  float xScale = yScale / aspect;
  Matrix4 result;
  for (auto& row : result.m) {
    for (float& value : row) value = 0.0f;
  }
  result.m[0][0] = xScale;
  result.m[1][1] = yScale;
  // With m[2][3] copying z into w, depth after the divide is 0 at zNear and 1 at zFar. The two
  // planes must differ, or this divides by zero.
  result.m[2][2] = zFar / (zFar - zNear);
  result.m[2][3] = 1.0f;
  result.m[3][2] = -zNear * zFar / (zFar - zNear);
  return result;
}

void SetCameraEye(SceneLighting& scene, float x, float y, float z) {
  scene.eye = {x, y, z};
  RebuildView(scene);
}

void SetCameraTarget(SceneLighting& scene, float x, float y, float z) {
  scene.target = {x, y, z};
  RebuildView(scene);
}

void BuildProjection(SceneLighting& scene, int backBufferWidth, int backBufferHeight) {
  // Converted to float first, since integer division would turn 1280 / 720 into 1.
  float aspect = static_cast<float>(backBufferWidth) / static_cast<float>(backBufferHeight);
  scene.projection = PerspectiveFovLH(PROJECTION_FOV, aspect, PROJECTION_NEAR, PROJECTION_FAR);
}

void SetBackgroundColour(SceneLighting& scene, int32_t r, int32_t g, int32_t b) {
  scene.background[0] = r;
  scene.background[1] = g;
  scene.background[2] = b;
}

void SetLightColour(SceneLighting& scene, float r, float g, float b) {
  scene.lightColour[0] = r;
  scene.lightColour[1] = g;
  scene.lightColour[2] = b;
}

void SetLightPosition(SceneLighting& scene, float x, float y, float z) { scene.lightPosition = {x, y, z}; }

void SetAmbientColour(SceneLighting& scene, float r, float g, float b) {
  scene.ambient[0] = r;
  scene.ambient[1] = g;
  scene.ambient[2] = b;
}

void SetFadeValue(SceneLighting& scene, float level) {
  // Compares with the last level handed in, not with fadeValue, so repeating a level does not
  // overwrite a fadeValue changed elsewhere. The initial -1 lets a first level of 0 through.
  if (level != scene.lastFadeValue) {
    scene.lastFadeValue = level;
    scene.fadeValue = level;
  }
}

}  // namespace kq
