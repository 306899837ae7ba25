// The desktop window: a GTK 3 window with the player's menu bar over the drawing surface, its
// message boxes and open-file dialog, and the queue of window events the main loop takes from.
// Frames go straight into the surface's own X11 window through EGL; where that cannot be had (no
// X11 display, no EGL for it), a GtkGLArea, which GTK composites into the window, draws them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "app/shell.h"

typedef struct _GtkWidget GtkWidget;

namespace kq {

class EglContext;

// What draws into the surface. Each call comes with the surface's GL context current. On X11 the
// context, and with it `realize`, may come on a thread of its own while GTK starts, before the
// window exists: `realize` must then touch nothing but what it makes.
struct GlAreaHooks {
  void* context = nullptr;
  void (*realize)(void* context) = nullptr;                        // the context was made
  void (*render)(void* context, int width, int height) = nullptr;  // the surface's framebuffer is bound
  void (*unrealize)(void* context) = nullptr;                      // last chance to free GL objects
};

class GtkShell final : public Shell {
 public:
  GtkShell();
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Set before the window is made.
  void SetGlAreaHooks(const GlAreaHooks& hooks) { hooks_ = hooks; }
  // The presented-frame count: when it moves, the GL area is redrawn with the new back buffer.
  void SetFrameCounter(const uint64_t* frameCount) { frameCounter_ = frameCount; }
  // Makes the surface's context current (for drawing between events); false while it has none.
  bool MakeGlCurrent();
  // A new frame is in the back buffer: shown at once on the window's own surface, at the next
  // paint in the GL area.
  void FramePresented();
  // Asks for the GL area to be drawn again (its render hook runs at the next paint).
  void QueueAreaRedraw();

  bool CreateMainWindow(int clientWidth, int clientHeight) override;
  void DestroyMainWindow() override;
  void SetTitle(const std::string& utf8Title) override;
  void ShowMessage(const std::string& utf8Text, const std::string& utf8Caption, MessageKind icon) override;
  bool AskYesNo(const std::string& utf8Text, const std::string& utf8Caption) override;
  std::string OpenFileDialog(const std::string& extension, const std::string& utf8Title,
                             const std::string& initialDirectory) override;
  void OpenUrl(const std::string& url) override;
  bool PollEvent(ShellEvent& event) override;
  bool WaitEvent(ShellEvent& event) override;

 private:
  struct Signals;  // the GTK signal handlers, in gtk_shell.cpp
  friend struct Signals;

  bool InitialiseGtk();
  // Where the display is X11: on a thread, a connection, an EGL context for its windows and the
  // hooks' realize, while GTK starts on this one. TakeEarlyGl waits for it and keeps the context
  // when GDK's display is X11 too, else drops it.
  void StartEarlyGl();
  void RunEarlyGl();
  void TakeEarlyGl(bool keep);
  // Frees what realize made with the early context, when the window cannot use it.
  void DropEarlyDevice();
  void DisconnectXcb();
  GtkWidget* BuildMenuBar();
  // The drawing widget: a surface with an EGL context of its own where the display allows, else a
  // GtkGLArea (with `why` saying what was missing).
  GtkWidget* BuildNativeSurface(std::string& why);
  GtkWidget* BuildGlArea();
  // Draws the back buffer (or the background) into the window's own surface and shows it.
  void PresentSurface();
  // Frees what the hooks made, with the context current, before the surface goes.
  void ReleaseGl(GtkWidget* surface);
  void CountFrameShown();
  // The desktop opener OpenUrl started has exited (a GChildWatchFunc).
  static void OnOpenerExit(int pid, int status, void* shell);
  void Queue(ShellEventKind kind, int code = 0, int width = 0, int height = 0);
  bool TakeEvent(ShellEvent& event);
  // Runs what GTK has waiting (bounded, so a busy source cannot hold the loop).
  void Pump();
  void RedrawOnNewFrame();
  void RemoveSources();

  GlAreaHooks hooks_;
  const uint64_t* frameCounter_ = nullptr;
  uint64_t lastFrame_ = 0;
  bool gtkReady_ = false;
  GtkWidget* window_ = nullptr;
  GtkWidget* glArea_ = nullptr;  // the drawing widget, a GtkGLArea only where egl_ is null
  std::unique_ptr<EglContext> egl_;
  std::thread earlyGlThread_;
  std::unique_ptr<EglContext> earlyEgl_;  // made on earlyGlThread_, not current anywhere after it
  void* xcbConnection_ = nullptr;         // the EGL context's own connection, when made early
  bool earlyRealized_ = false;            // realize ran with the early context: not again at the surface's
  bool glUsable_ = false;
  bool ownRedrawPending_ = false;  // the GL area's next render shows a frame presented, no paint
  bool verbose_ = false;           // KQ_VERBOSE=1: the presentation path and its frame rate on stderr
  uint64_t framesShown_ = 0;
  int64_t firstShownMicroseconds_ = 0;
  int64_t lastShownMicroseconds_ = 0;
  std::deque<ShellEvent> events_;
  bool escapePressed_ = false;  // the window saw Escape go down and not up yet

  // Pausing: a menu session, and a move or resize (ended once the window stands still).
  bool inMenuLoop_ = false;
  bool inSizeMove_ = false;
  unsigned sizeMoveTimer_ = 0;
  bool geometryKnown_ = false;
  int lastX_ = 0, lastY_ = 0, lastWidth_ = 0, lastHeight_ = 0;

  // Window state and the size rule.
  bool minimised_ = false;
  bool maximised_ = false;
  unsigned sizeRuleIdle_ = 0;
  int requestedWidth_ = 0, requestedHeight_ = 0;
  int areaPixelWidth_ = 0, areaPixelHeight_ = 0;
};

}  // namespace kq
