// The desktop window's graphics device: a GlDevice made in the GL area's context when the area is
// realized, whose back buffer is blitted into the area on every redraw. Until the device has
// presented a frame, or where none could be made, the area shows the scene's background colour.
#pragma once

#include <memory>

#include "gtk/gtk_shell.h"

namespace kq {

struct AppState;
class GlDevice;

class AreaDevice {
 public:
  AreaDevice(AppState& app, GtkShell& shell);
  ~AreaDevice();
  AreaDevice(const AreaDevice&) = delete;
  AreaDevice& operator=(const AreaDevice&) = delete;

  // The hooks to give the shell before it makes the window. The device becomes app.device while the
  // area has its context.
  GlAreaHooks Hooks();
  // Whether the surface shows a frame the device presented (else the background).
  bool ShowsFrame() const { return device_ != nullptr && presented_; }

 private:
  static void Realize(void* context);
  static void Render(void* context, int width, int height);
  static void Unrealize(void* context);
  static void Presented(void* context);

  AppState& app_;
  GtkShell& shell_;
  std::unique_ptr<GlDevice> device_;
  bool presented_ = false;
  bool madeBefore_ = false;
};

}  // namespace kq
