// The GL area's picture without a device frame: the scene's background colour.
#include "gtk/area_frame.h"

#include <epoxy/gl.h>

#include "scene/camera_light.h"

namespace kq {
namespace {

float Channel(int32_t value) {
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  return static_cast<float>(value) / 255.0f;
}

}  // namespace

void ClearToBackground(const SceneLighting& scene, int width, int height) {
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(Channel(scene.background[0]), Channel(scene.background[1]), Channel(scene.background[2]),
               1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace kq
