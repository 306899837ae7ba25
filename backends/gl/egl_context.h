// OpenGL 3.3 core contexts through EGL: an offscreen one on Mesa's surfaceless platform (no display,
// window or X server needed; the headless runner and the pixel tests draw in it), and one that
// draws into an X11 window and presents with a buffer swap (the desktop window).
#pragma once

#include <memory>
#include <string>

namespace kq {

class EglContext {
 public:
  // Makes an offscreen context and makes it current on this thread; null, with the reason in
  // `error`, when the machine offers none. Given `shareWith` (another offscreen context), the two
  // share their programs, textures and buffers.
  static std::unique_ptr<EglContext> Create(std::string& error, const EglContext* shareWith = nullptr);
  // Makes a context for windows of the Xlib display `xlibDisplay` (a Display*), not yet current:
  // a window gets it with AttachX11Window. Its configuration prefers the X visual
  // `preferredVisual`. Null, with the reason in `error`, when EGL cannot draw into that display's
  // windows with OpenGL 3.3.
  static std::unique_ptr<EglContext> CreateForX11(void* xlibDisplay, unsigned long preferredVisual,
                                                  std::string& error);
  // The same for the XCB connection `xcbConnection` (an xcb_connection_t*) and its screen `screen`.
  // XCB connections may be used from any thread, so this context can be made, and made current
  // without a window, on a thread of its own while the window's toolkit starts.
  static std::unique_ptr<EglContext> CreateForXcb(void* xcbConnection, int screen, unsigned long preferredVisual,
                                                  std::string& error);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // The X visual a window needs for AttachX11Window (0 for an offscreen context).
  unsigned long NativeVisualId() const { return visualId_; }
  // Makes the X window `window` the context's surface and the context current with it; vsync is
  // asked for, where the display offers it.
  bool AttachX11Window(unsigned long window, std::string& error);
  // Drops the window surface (before its window goes); the context stays, current without one.
  void DetachWindow();
  bool HasWindow() const { return surface_ != nullptr; }

  // Current with the window surface when there is one.
  bool MakeCurrent();
  // No longer current on this thread, so that another thread may make it current.
  void Release();
  // Shows what was drawn into the window surface's back buffer.
  bool SwapBuffers();

 private:
  EglContext() = default;
  static std::unique_ptr<EglContext> CreateForWindows(unsigned int platform, void* nativeDisplay,
                                                      const int* attributes, unsigned long preferredVisual,
                                                      std::string& error);

  void* display_ = nullptr;
  void* context_ = nullptr;
  void* config_ = nullptr;
  void* surface_ = nullptr;
  unsigned long visualId_ = 0;
  bool ownsDisplay_ = false;  // terminated with the context (the surfaceless display is shared)
  bool xcbWindows_ = false;   // windows are passed as 32-bit XCB ids, not Xlib ones
};

}  // namespace kq
