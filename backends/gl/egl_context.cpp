// The EGL contexts: offscreen on the surfaceless platform, or drawing into an X11 window.
#include "egl_context.h"

#include <epoxy/egl.h>

#include <cstdint>
#include <cstring>

namespace kq {
namespace {

// Creates OpenGL 3.3 core contexts through EGL and manages the window surface they draw into. Each
// creation path checks the extensions it needs before using them; the X11 and XCB paths then meet
// in CreateForWindows, which picks a configuration and leaves the context not current.
// AttachX11Window makes a surface from that same configuration and makes the context current with
// it. An offscreen context has no configuration stored and is made current at once. The destructor
// undoes this in reverse: surface, context, then the display if owned.
bool HasExtension(const char* extensions, const char* name) {
  if (extensions == nullptr) return false;
  size_t length = std::strlen(name);
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
    // Only a whole word counts: EGL_KHR_image is also found at the start of EGL_KHR_image_base,
    // but there an underscore follows it and the search goes on. The first test keeps at[-1] from
    // reading before the string.
    bool starts = at == extensions || at[-1] == ' ';
    bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

constexpr EGLint CORE_33_ATTRIBUTES[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};

constexpr int MAX_WINDOW_CONFIGS = 64;

// The XCB platform's names (EGL_EXT_platform_xcb), which older EGL headers lack.
constexpr EGLenum PLATFORM_XCB = 0x31DC;
constexpr EGLint PLATFORM_XCB_SCREEN = 0x31DE;

// The window configuration: one whose X visual is `preferredVisual` (the window's own, so no
// colormap or depth change is needed), else the first opaque one with a visual, else any with one.
EGLConfig ChooseWindowConfig(EGLDisplay display, unsigned long preferredVisual, EGLint& visualId) {
  // No alpha size is requested, so configurations with and without alpha both come back and the
  // loop can tell them apart.
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                           EGL_BLUE_SIZE,    8,              EGL_NONE};
  EGLConfig configs[MAX_WINDOW_CONFIGS];
  EGLint found = 0;
  if (!eglChooseConfig(display, wanted, configs, MAX_WINDOW_CONFIGS, &found)) return nullptr;
  // Keeps the loop inside the array whatever count is reported.
  if (found > MAX_WINDOW_CONFIGS) found = MAX_WINDOW_CONFIGS;
  EGLConfig opaque = nullptr;
  EGLConfig any = nullptr;
  EGLint opaqueVisual = 0;
  EGLint anyVisual = 0;
  for (EGLint i = 0; i < found; ++i) {
    EGLint visual = 0;
    EGLint alpha = 0;
    eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
    // Visual 0 means that the configuration has no X visual, so no X window could match it.
    if (visual == 0) continue;
    if (static_cast<unsigned long>(visual) == preferredVisual) {
      visualId = visual;
      return configs[i];
    }
    // Only the first opaque match is kept, which preserves the order EGL returned them in.
    if (alpha == 0 && opaque == nullptr) {
      opaque = configs[i];
      opaqueVisual = visual;
    }
    if (any == nullptr) {
      any = configs[i];
      anyVisual = visual;
    }
  }
  // If nothing had a visual, this gives visual 0 and a null configuration; the caller tests the
  // latter.
  visualId = opaque != nullptr ? opaqueVisual : anyVisual;
  return opaque != nullptr ? opaque : any;
}

// The EGL library's client extensions, or null with the reason when there is no EGL at all.
const char* ClientExtensions(std::string& error) {
  // Asked before any EGL call, because epoxy needs the library to resolve eglQueryString.
  if (!epoxy_has_egl()) {
    error = "no EGL library is installed";
    return nullptr;
  }
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Null is kept for "no EGL at all". A failed query returns a string instead, so that the
  // callers' extension checks fail with their own reason.
  return extensions != nullptr ? extensions : "";
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error, const EglContext* shareWith) {
  const char* clientExtensions = ClientExtensions(error);
  if (clientExtensions == nullptr) return nullptr;
  if (!HasExtension(clientExtensions, "EGL_EXT_platform_base") ||
      !HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    error = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return nullptr;
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error = "the surfaceless EGL display could not be initialised";
    return nullptr;
  }
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
    error = "EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)";
    return nullptr;
  }
  // The bound API decides which kind of context eglCreateContext makes, and the binding belongs to
  // the calling thread.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL has no desktop OpenGL";
    return nullptr;
  }
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // Either extension lets a context be made without a configuration. Where both are missing, the
  // first one that can render desktop OpenGL is used.
  if (!HasExtension(extensions, "EGL_KHR_no_config_context") &&
      !HasExtension(extensions, "EGL_MESA_configless_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
      error = "EGL has no configuration for desktop OpenGL";
      return nullptr;
    }
  }
  EGLContext share = shareWith != nullptr ? static_cast<EGLContext>(shareWith->context_) : EGL_NO_CONTEXT;
  EGLContext context = eglCreateContext(display, config, share, CORE_33_ATTRIBUTES);
  if (context == EGL_NO_CONTEXT) {
    error = "EGL could not make an OpenGL 3.3 core context";
    return nullptr;
  }
  std::unique_ptr<EglContext> out(new EglContext());
  out->display_ = display;
  out->context_ = context;
  // From here `out` owns the context, so a failure destroys it on return. `surface_` is still
  // null, which makes the context current without a surface.
  if (!out->MakeCurrent()) {
    error = "the EGL context could not be made current";
    return nullptr;
  }
  return out;
}

std::unique_ptr<EglContext> EglContext::CreateForX11(void* xlibDisplay, unsigned long preferredVisual,
                                                     std::string& error) {
  const char* clientExtensions = ClientExtensions(error);
  if (clientExtensions == nullptr) return nullptr;
  // The platform goes by a KHR or an EXT name, and either one is enough.
  if (!HasExtension(clientExtensions, "EGL_EXT_platform_base") ||
      (!HasExtension(clientExtensions, "EGL_KHR_platform_x11") &&
       !HasExtension(clientExtensions, "EGL_EXT_platform_x11"))) {
    error = "EGL cannot draw into X11 windows (EGL_EXT_platform_x11)";
    return nullptr;
  }
  return CreateForWindows(EGL_PLATFORM_X11_KHR, xlibDisplay, nullptr, preferredVisual, error);
}

std::unique_ptr<EglContext> EglContext::CreateForXcb(void* xcbConnection, int screen, unsigned long preferredVisual,
                                                     std::string& error) {
  const char* clientExtensions = ClientExtensions(error);
  if (clientExtensions == nullptr) return nullptr;
  if (!HasExtension(clientExtensions, "EGL_EXT_platform_base") ||
      !HasExtension(clientExtensions, "EGL_EXT_platform_xcb")) {
    error = "EGL cannot draw into XCB windows (EGL_EXT_platform_xcb)";
    return nullptr;
  }
  // The screen is passed explicitly as a key and value pair; EGL_NONE ends the list.
  const EGLint attributes[] = {PLATFORM_XCB_SCREEN, screen, EGL_NONE};
  std::unique_ptr<EglContext> out =
      CreateForWindows(PLATFORM_XCB, xcbConnection, attributes, preferredVisual, error);
  // AttachX11Window reads this flag to decide the width of the window id it passes.
  if (out != nullptr) out->xcbWindows_ = true;
  return out;
}

std::unique_ptr<EglContext> EglContext::CreateForWindows(unsigned int platform, void* nativeDisplay,
                                                         const int* attributes, unsigned long preferredVisual,
                                                         std::string& error) {
  EGLDisplay display = eglGetPlatformDisplayEXT(platform, nativeDisplay, attributes);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error = "the X11 display could not be initialised for EGL";
    return nullptr;
  }
  // Made before the remaining steps so that each early return below ends in the destructor, which
  // terminates the display. With `context_` still null it skips the context.
  std::unique_ptr<EglContext> out(new EglContext());
  out->display_ = display;
  out->ownsDisplay_ = true;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL has no desktop OpenGL";
    return nullptr;
  }
  EGLint visual = 0;
  EGLConfig config = ChooseWindowConfig(display, preferredVisual, visual);
  if (config == nullptr) {
    error = "EGL has no window configuration for desktop OpenGL";
    return nullptr;
  }
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, CORE_33_ATTRIBUTES);
  if (context == EGL_NO_CONTEXT) {
    error = "EGL could not make an OpenGL 3.3 core context";
    return nullptr;
  }
  out->context_ = context;
  // Kept because window surfaces are made later and must be compatible with the context's
  // configuration.
  out->config_ = config;
  out->visualId_ = static_cast<unsigned long>(visual);
  return out;
}

bool EglContext::AttachX11Window(unsigned long window, std::string& error) {
  // A window attached earlier loses its surface first, so there is one surface at most.
  DetachWindow();
  // On the X11 platforms the native window is passed as a pointer to its id: an Xlib Window or an
  // XCB window (32 bits).
  uint32_t xcbWindow = static_cast<uint32_t>(window);
  // The pointer must lead to an id of the size the platform reads: 4 bytes for XCB, an unsigned
  // long for Xlib.
  void* native = xcbWindows_ ? static_cast<void*>(&xcbWindow) : static_cast<void*>(&window);
  EGLSurface surface = eglCreatePlatformWindowSurfaceEXT(display_, config_, native, nullptr);
  if (surface == EGL_NO_SURFACE) {
    error = "EGL could not draw into the window";
    return false;
  }
  // Stored before MakeCurrent, which takes the surface from this member.
  surface_ = surface;
  if (!MakeCurrent()) {
    error = "the window's EGL context could not be made current";
    DetachWindow();
    return false;
  }
  // Vsync where the display has it; a display without it keeps showing frames at once.
  eglSwapInterval(display_, 1);
  return true;
}

void EglContext::DetachWindow() {
  if (surface_ == nullptr) return;
  // EGL puts off destroying a surface that is still current, so it is released first. This leaves
  // no context current on the thread; a later MakeCurrent makes it current without a surface.
  if (eglGetCurrentSurface(EGL_DRAW) == surface_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroySurface(display_, surface_);
  surface_ = nullptr;
}

bool EglContext::SwapBuffers() {
  return surface_ != nullptr && eglSwapBuffers(display_, surface_) == EGL_TRUE;
}

EglContext::~EglContext() {
  DetachWindow();
  if (context_ != nullptr) {
    // Being current is a property of the thread: this releases the context only where the
    // destroying thread holds it.
    if (eglGetCurrentContext() == context_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
  }
  // The surfaceless display is not terminated: every context of the process on it shares it.
  if (ownsDisplay_) eglTerminate(display_);
}

bool EglContext::MakeCurrent() {
  if (context_ == nullptr) return false;
  // The loop asks before every event; making the same context current again would flush it.
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_) return true;
  // With no window attached `surface_` is null, which EGL takes as no surface.
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void EglContext::Release() {
  // Checked so that a different context which is current on this thread is left alone.
  if (context_ != nullptr && eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

}  // namespace kq
