// The scene's one camera and one light, the background colour and the fade value the renderer
// reads, with the left-handed view and projection built from them.
#pragma once

#include <cstdint>

#include "base/math_types.h"

namespace kq {

constexpr float CAMERA_DISTANCE_FACTOR = 2.5f;
constexpr float PROJECTION_FOV = 0.7853982f;
constexpr float PROJECTION_NEAR = 1.0f;
constexpr float PROJECTION_FAR = 65000.0f;

struct SceneLighting {
  Vec3 eye{0.0f, 0.0f, -15.0f};
  Vec3 target{0.0f, 0.0f, 0.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
  Matrix4 view;
  Matrix4 projection;
  int32_t background[3] = {0, 0, 0};
  float lightColour[3] = {1.0f, 1.0f, 1.0f};
  Vec3 lightPosition{0.0f, 0.0f, 0.0f};
  float ambient[3] = {0.125f, 0.125f, 0.125f};
  float fadeValue = 0.0f;
  float lastFadeValue = -1.0f;
};

// Left-handed look-at (row vectors).
Matrix4 LookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// Left-handed perspective with a vertical field of view (row vectors, depth 0..1).
Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// Each stores the point and rebuilds the view; the caller hands the view to the device.
void SetCameraEye(SceneLighting& scene, float x, float y, float z);
void SetCameraTarget(SceneLighting& scene, float x, float y, float z);
// Builds the projection from the back-buffer size; the caller hands it to the device.
void BuildProjection(SceneLighting& scene, int backBufferWidth, int backBufferHeight);

void SetBackgroundColour(SceneLighting& scene, int32_t r, int32_t g, int32_t b);
void SetLightColour(SceneLighting& scene, float r, float g, float b);
void SetLightPosition(SceneLighting& scene, float x, float y, float z);
void SetAmbientColour(SceneLighting& scene, float r, float g, float b);
// Stores the level only when it differs from the one last handed in.
void SetFadeValue(SceneLighting& scene, float level);

}  // namespace kq
