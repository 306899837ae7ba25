// The fixed-function device the drawing code talks to. GlDevice draws with OpenGL; RecordingDevice
// records calls for tests.
#pragma once

#include "base/math_types.h"

namespace kq {

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  virtual void SetViewTransform(const Matrix4& view) = 0;
  virtual void SetProjectionTransform(const Matrix4& projection) = 0;
};

}  // namespace kq
