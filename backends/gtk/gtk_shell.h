// The desktop window: a GTK 3 window with the player's menu bar over a GtkGLArea, its message boxes
// and open-file dialog, and the queue of window events the main loop takes from.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "app/shell.h"

typedef struct _GtkWidget GtkWidget;

namespace kq {

// What draws into the GL area. Each call comes with the area's GL context current.
struct GlAreaHooks {
  void* context = nullptr;
  void (*realize)(void* context) = nullptr;                        // the context was made
  void (*render)(void* context, int width, int height) = nullptr;  // the area's framebuffer is bound
  void (*unrealize)(void* context) = nullptr;                      // last chance to free GL objects
};

class GtkShell final : public Shell {
 public:
  GtkShell() = default;
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Set before the window is made.
  void SetGlAreaHooks(const GlAreaHooks& hooks) { hooks_ = hooks; }
  // The presented-frame count: when it moves, the GL area is redrawn with the new back buffer.
  void SetFrameCounter(const uint64_t* frameCount) { frameCounter_ = frameCount; }
  // Makes the GL area's context current (for drawing between events); false while it has none.
  bool MakeGlCurrent();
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
  GtkWidget* BuildMenuBar();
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
  GtkWidget* glArea_ = nullptr;
  bool glUsable_ = false;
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
