// An offscreen OpenGL 3.3 core context through EGL on Mesa's surfaceless platform: no display,
// window or X server needed. The headless runner and the pixel tests draw in it.
#pragma once

#include <memory>
#include <string>

namespace kq {

class EglContext {
 public:
  // Makes a context and makes it current on this thread; null, with the reason in `error`, when
  // the machine offers none.
  static std::unique_ptr<EglContext> Create(std::string& error);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool MakeCurrent();

 private:
  EglContext() = default;

  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace kq
