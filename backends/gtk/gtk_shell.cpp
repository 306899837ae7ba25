// The GTK window: menu bar, drawing surface, and the window's signals turned into the player's events.
#include "gtk/gtk_shell.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#include <xcb/xcb.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/window_events.h"
#include "gl/egl_context.h"
#include "gtk/key_mapping.h"
#include "gtk/window_size_rule.h"

namespace kq {
namespace {

// A move or resize counts as ended once the window stood still this long: GTK has no signal for the
// end of a drag by the window manager.
constexpr unsigned SIZE_MOVE_SETTLE_MS = 250;
// GTK work done per poll at most, so that a source that is always ready cannot hold the loop.
constexpr int MAX_PUMP_ITERATIONS = 64;
constexpr int MIN_WINDOW_SIZE = 100;

struct MenuEntry {
  const char* menu;
  const char* label;  // null: a separator
  int command;
};

constexpr MenuEntry MENU_ENTRIES[] = {
    {"ファイル", "KQＶ ( リアルタイムムービー )", MENU_OPEN_MOVIE},
    {"ファイル", "MID ( MCI )", MENU_MIDI_MEDIA},
    {"ファイル", "MID ( DirectMusic )", MENU_MIDI_DIRECT},
    {"ファイル", nullptr, 0},
    {"ファイル", "終了", MENU_EXIT},
    {"その他", "最新版のダウンロードはこちらへ", MENU_DOWNLOAD},
};

constexpr const char* COMMAND_KEY = "kq-command";

// GTK's own switch for turning OpenGL off (GDK_GL=disable) turns off the window's EGL surface too.
bool GlDisabledByEnvironment() {
  const char* value = std::getenv("GDK_GL");
  return value != nullptr && std::strstr(value, "disable") != nullptr;
}

// GDK takes X11 where DISPLAY is set unless a Wayland display comes first.
bool DisplayLooksX11() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend != nullptr && backend[0] != '\0' && backend[0] != '*') return std::strncmp(backend, "x11", 3) == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland == nullptr || wayland[0] == '\0';
}

bool VerboseFromEnvironment() {
  const char* value = std::getenv("KQ_VERBOSE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The Windows key code of a key event: from the key's unshifted symbol (Shift and Caps Lock do not
// change which key it is; Num Lock does), else from the symbol the event carries.
int KeyCodeOf(const GdkEventKey* event) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  guint keyval = 0;
  GdkModifierType state = static_cast<GdkModifierType>(event->state & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK));
  if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, state, event->group, &keyval,
                                          nullptr, nullptr, nullptr)) {
    int code = WindowsKeyFromKeyval(keyval);
    if (code != 0) return code;
  }
  return WindowsKeyFromKeyval(event->keyval);
}

}  // namespace

struct GtkShell::Signals {
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    int code = KeyCodeOf(event);
    bool press = event->type == GDK_KEY_PRESS;
    // Releasing Escape closes the player. An Escape pressed to dismiss a menu, a dialog or the exit
    // question is released over the window afterwards; only an Escape pressed here closes.
    if (code == VK_ESCAPE_CODE) {
      if (!press && !shell->escapePressed_) return FALSE;
      shell->escapePressed_ = press;
    }
    if (code != 0) shell->Queue(press ? ShellEventKind::KeyDown : ShellEventKind::KeyUp, code);
    return FALSE;  // GTK still sees the key (F10 opens the menu bar, as on Windows)
  }

  // The keyboard went elsewhere: what was pressed here is released there, unseen.
  static void LoseKeyboard(GtkShell* shell) {
    shell->escapePressed_ = false;
    shell->Queue(ShellEventKind::FocusLost);
  }

  // A menu or modal dialog took the keyboard.
  static void OnGrabNotify(GtkWidget*, gboolean unshadowed, gpointer data) {
    if (!unshadowed) LoseKeyboard(static_cast<GtkShell*>(data));
  }

  // Another window took the focus, or a grab the window held was broken.
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    LoseKeyboard(static_cast<GtkShell*>(data));
    return FALSE;
  }

  static gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer data) {
    LoseKeyboard(static_cast<GtkShell*>(data));
    return FALSE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkShell*>(data)->Queue(ShellEventKind::Close);
    return TRUE;  // the player closes the window itself
  }

  // The drawing widget is unrealized after this: it frees the device itself.
  static void OnDestroy(GtkWidget*, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    shell->window_ = nullptr;
    shell->glArea_ = nullptr;
    shell->RemoveSources();
  }

  static void OnActiveChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkShell*>(data)->Queue(ShellEventKind::Activate);
  }

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
      shell->maximised_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    }
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
      shell->minimised_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
      shell->Queue(shell->minimised_ ? ShellEventKind::Minimise : ShellEventKind::Restore);
    } else if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
      shell->Queue(ShellEventKind::Restore);
    }
    return FALSE;
  }

  // Every move or resize of the window pauses the loop until the window has stood still.
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    bool changed = event->x != shell->lastX_ || event->y != shell->lastY_ ||
                   event->width != shell->lastWidth_ || event->height != shell->lastHeight_;
    shell->lastX_ = event->x;
    shell->lastY_ = event->y;
    shell->lastWidth_ = event->width;
    shell->lastHeight_ = event->height;
    if (event->width == shell->requestedWidth_ && event->height == shell->requestedHeight_) {
      shell->requestedWidth_ = shell->requestedHeight_ = 0;  // granted
    }
    if (!shell->geometryKnown_) {
      shell->geometryKnown_ = true;  // the window's first placement is no move
      return FALSE;
    }
    if (!changed) return FALSE;
    if (!shell->inSizeMove_) {
      shell->inSizeMove_ = true;
      shell->Queue(ShellEventKind::PauseEnter);
    }
    if (shell->sizeMoveTimer_ != 0) g_source_remove(shell->sizeMoveTimer_);
    shell->sizeMoveTimer_ = g_timeout_add(SIZE_MOVE_SETTLE_MS, EndSizeMove, shell);
    return FALSE;
  }

  static gboolean EndSizeMove(gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    shell->sizeMoveTimer_ = 0;
    shell->inSizeMove_ = false;
    shell->Queue(ShellEventKind::SizeMoveEnd);
    return G_SOURCE_REMOVE;
  }

  static void OnMenuShown(GtkWidget*, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    if (shell->inMenuLoop_) return;
    shell->inMenuLoop_ = true;
    shell->Queue(ShellEventKind::PauseEnter);
  }

  // The menu bar gives up its menus before the chosen item is activated, so the pause ends before
  // the command arrives, as the menu loop did.
  static void OnMenuBarDeactivate(GtkMenuShell*, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    if (!shell->inMenuLoop_) return;
    shell->inMenuLoop_ = false;
    shell->Queue(ShellEventKind::PauseLeave);
  }

  static void OnMenuItem(GtkMenuItem* item, gpointer data) {
    int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), COMMAND_KEY));
    static_cast<GtkShell*>(data)->Queue(ShellEventKind::MenuCommand, command);
  }

  // The back buffer follows the drawing area (in device pixels); the window keeps the area 4:3.
  static void OnAreaAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    int scale = gtk_widget_get_scale_factor(widget);
    int pixelWidth = allocation->width * scale;
    int pixelHeight = allocation->height * scale;
    if (pixelWidth > 0 && pixelHeight > 0 &&
        (pixelWidth != shell->areaPixelWidth_ || pixelHeight != shell->areaPixelHeight_)) {
      shell->areaPixelWidth_ = pixelWidth;
      shell->areaPixelHeight_ = pixelHeight;
      shell->Queue(ShellEventKind::Resize, 0, pixelWidth, pixelHeight);
    }
    if (allocation->height != AreaHeightForWidth(allocation->width) && shell->sizeRuleIdle_ == 0) {
      shell->sizeRuleIdle_ =
          g_idle_add(ApplySizeRule, shell);  // resizing inside an allocation is not allowed
    }
  }

  static gboolean ApplySizeRule(gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    shell->sizeRuleIdle_ = 0;
    if (shell->window_ == nullptr || shell->glArea_ == nullptr || shell->maximised_ || shell->minimised_) {
      return G_SOURCE_REMOVE;
    }
    GtkAllocation area;
    gtk_widget_get_allocation(shell->glArea_, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(shell->window_), &width, &height);
    int target = WindowHeightForArea(height, area.width, area.height);
    // A size asked for and not granted is not asked for again: the window manager has the last word.
    if (target == height || (width == shell->requestedWidth_ && target == shell->requestedHeight_)) {
      return G_SOURCE_REMOVE;
    }
    shell->requestedWidth_ = width;
    shell->requestedHeight_ = target;
    gtk_window_resize(GTK_WINDOW(shell->window_), width, target);
    return G_SOURCE_REMOVE;
  }

  static void OnAreaRealize(GtkWidget* widget, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    GtkGLArea* area = GTK_GL_AREA(widget);
    gtk_gl_area_make_current(area);
    if (GError* error = gtk_gl_area_get_error(area)) {
      std::fprintf(stderr, "kqplayer: no OpenGL context for the window: %s\n", error->message);
      shell->glUsable_ = false;
      return;
    }
    shell->glUsable_ = true;
    if (shell->hooks_.realize != nullptr) shell->hooks_.realize(shell->hooks_.context);
  }

  static void OnAreaUnrealize(GtkWidget* widget, gpointer data) {
    static_cast<GtkShell*>(data)->ReleaseGl(widget);
  }

  // A render the shell asked for shows a presented frame; any other is GTK's own redraw of the area
  // (exposed, resized), which also asks the player for a frame of the current state.
  static gboolean OnAreaRender(GtkGLArea* area, GdkGLContext*, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    if (!shell->glUsable_ || shell->hooks_.render == nullptr) return FALSE;
    GtkWidget* widget = GTK_WIDGET(area);
    int scale = gtk_widget_get_scale_factor(widget);
    shell->hooks_.render(shell->hooks_.context, gtk_widget_get_allocated_width(widget) * scale,
                         gtk_widget_get_allocated_height(widget) * scale);
    if (shell->ownRedrawPending_) {
      shell->ownRedrawPending_ = false;
      shell->CountFrameShown();
    } else {
      shell->Queue(ShellEventKind::Paint);
    }
    return TRUE;
  }

#ifdef GDK_WINDOWING_X11
  // The surface's X window exists once the widget is realized: the EGL context draws into it.
  static void OnSurfaceRealize(GtkWidget* widget, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    GdkWindow* window = gtk_widget_get_window(widget);
    std::string error;
    bool native = window != nullptr && gdk_window_ensure_native(window);
    // An early context draws through a connection of its own: the window must exist on the
    // server before that connection names it.
    if (native && shell->xcbConnection_ != nullptr) gdk_display_sync(gdk_window_get_display(window));
    if (!native || !shell->egl_->AttachX11Window(gdk_x11_window_get_xid(window), error)) {
      std::fprintf(stderr, "kqplayer: no OpenGL context for the window: %s\n",
                   error.empty() ? "the surface has no X window" : error.c_str());
      shell->glUsable_ = false;
      shell->DropEarlyDevice();
      return;
    }
    shell->glUsable_ = true;
    if (shell->earlyRealized_) {
      shell->earlyRealized_ = false;  // the device was made with the context, before the window
    } else if (shell->hooks_.realize != nullptr) {
      shell->hooks_.realize(shell->hooks_.context);
    }
  }
#endif

  // GTK paints nothing here: an expose or resize shows the back buffer at once, then asks the
  // player for a frame of the current state.
  static gboolean OnSurfaceDraw(GtkWidget*, cairo_t*, gpointer data) {
    GtkShell* shell = static_cast<GtkShell*>(data);
    shell->PresentSurface();
    shell->Queue(ShellEventKind::Paint);
    return TRUE;
  }
};

GtkShell::GtkShell() = default;

GtkShell::~GtkShell() {
  TakeEarlyGl(false);
  if (window_ != nullptr) {
    ReleaseGl(glArea_);
    gtk_widget_destroy(window_);
  }
  egl_.reset();
  DisconnectXcb();
  RemoveSources();
}

void GtkShell::StartEarlyGl() {
#ifdef GDK_WINDOWING_X11
  if (earlyGlThread_.joinable() || egl_ != nullptr || GlDisabledByEnvironment() || !DisplayLooksX11()) return;
  earlyGlThread_ = std::thread([this] { RunEarlyGl(); });
#endif
}

void GtkShell::RunEarlyGl() {
#ifdef GDK_WINDOWING_X11
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem <= 0) {
    xcb_disconnect(connection);
    return;
  }
  std::string why;
  // The screen's default visual is GDK's system visual, which the window's configuration prefers.
  std::unique_ptr<EglContext> egl = EglContext::CreateForXcb(connection, screenNumber, screens.data->root_visual, why);
  if (egl == nullptr) {
    xcb_disconnect(connection);
    return;
  }
  // Current without a window where EGL allows it: the hooks make the device now.
  if (egl->MakeCurrent()) {
    if (hooks_.realize != nullptr) hooks_.realize(hooks_.context);
    earlyRealized_ = true;
    egl->Release();
  }
  earlyEgl_ = std::move(egl);
  xcbConnection_ = connection;
#endif
}

void GtkShell::TakeEarlyGl(bool keep) {
  if (earlyGlThread_.joinable()) earlyGlThread_.join();
  if (earlyEgl_ == nullptr) return;
  if (keep) {
    egl_ = std::move(earlyEgl_);
    return;
  }
  // GDK went elsewhere: what the hooks made goes with the context.
  egl_ = std::move(earlyEgl_);
  DropEarlyDevice();
  egl_.reset();
  DisconnectXcb();
}

void GtkShell::DropEarlyDevice() {
  if (!earlyRealized_ || egl_ == nullptr) return;
  earlyRealized_ = false;
  if (egl_->MakeCurrent() && hooks_.unrealize != nullptr) hooks_.unrealize(hooks_.context);
  egl_->Release();
}

void GtkShell::DisconnectXcb() {
#ifdef GDK_WINDOWING_X11
  if (xcbConnection_ != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(xcbConnection_));
#endif
  xcbConnection_ = nullptr;
}

bool GtkShell::InitialiseGtk() {
  if (gtkReady_) return true;
  // The core formats and parses numbers with the C library, so numbers keep the C notation while
  // texts and dialogs follow the user's locale.
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  gtkReady_ = gtk_init_check(nullptr, nullptr);
  if (!gtkReady_) std::fprintf(stderr, "kqplayer: cannot open the display\n");
  return gtkReady_;
}

GtkWidget* GtkShell::BuildMenuBar() {
  GtkWidget* bar = gtk_menu_bar_new();
  g_signal_connect(bar, "deactivate", G_CALLBACK(Signals::OnMenuBarDeactivate), this);
  const char* currentMenu = nullptr;
  GtkWidget* menu = nullptr;
  for (const MenuEntry& entry : MENU_ENTRIES) {
    if (currentMenu == nullptr || g_strcmp0(currentMenu, entry.menu) != 0) {
      currentMenu = entry.menu;
      GtkWidget* top = gtk_menu_item_new_with_label(entry.menu);
      menu = gtk_menu_new();
      g_signal_connect(menu, "show", G_CALLBACK(Signals::OnMenuShown), this);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    GtkWidget* item = nullptr;
    if (entry.label == nullptr) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.label);
      g_object_set_data(G_OBJECT(item), COMMAND_KEY, GINT_TO_POINTER(entry.command));
      g_signal_connect(item, "activate", G_CALLBACK(Signals::OnMenuItem), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  return bar;
}

GtkWidget* GtkShell::BuildNativeSurface(std::string& why) {
#ifdef GDK_WINDOWING_X11
  if (GlDisabledByEnvironment()) {
    why = "OpenGL is turned off by GDK_GL";
    return nullptr;
  }
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) {
    why = "the display is not X11";
    return nullptr;
  }
  GdkScreen* screen = gdk_display_get_default_screen(display);
  TakeEarlyGl(true);
  if (egl_ == nullptr) {
    GdkVisual* systemVisual = gdk_screen_get_system_visual(screen);
    unsigned long systemId = XVisualIDFromVisual(gdk_x11_visual_get_xvisual(systemVisual));
    egl_ = EglContext::CreateForX11(gdk_x11_display_get_xdisplay(display), systemId, why);
  }
  if (egl_ == nullptr) return nullptr;
  GdkVisual* visual = gdk_x11_screen_lookup_visual(screen, egl_->NativeVisualId());
  if (visual == nullptr) {
    why = "EGL's window configuration has no X visual of the screen";
    DropEarlyDevice();
    egl_.reset();
    DisconnectXcb();
    return nullptr;
  }
  GtkWidget* surface = gtk_drawing_area_new();
  gtk_widget_set_visual(surface, visual);
  // The surface is the window's own: GTK neither clears nor double-buffers it, frames are swapped in.
  gtk_widget_set_app_paintable(surface, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_set_double_buffered(surface, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect_after(surface, "realize", G_CALLBACK(Signals::OnSurfaceRealize), this);
  g_signal_connect(surface, "draw", G_CALLBACK(Signals::OnSurfaceDraw), this);
  return surface;
#else
  why = "built without X11";
  return nullptr;
#endif
}

GtkWidget* GtkShell::BuildGlArea() {
  GtkWidget* widget = gtk_gl_area_new();
  GtkGLArea* area = GTK_GL_AREA(widget);
  gtk_gl_area_set_required_version(area, 3, 3);
  gtk_gl_area_set_has_depth_buffer(area, FALSE);
  gtk_gl_area_set_auto_render(area, TRUE);
  g_signal_connect(widget, "realize", G_CALLBACK(Signals::OnAreaRealize), this);
  g_signal_connect(widget, "render", G_CALLBACK(Signals::OnAreaRender), this);
  return widget;
}

void GtkShell::ReleaseGl(GtkWidget* surface) {
  // The GL area's context is its own: without the widget it waits for the area's unrealize.
  if (!glUsable_ || (egl_ == nullptr && surface == nullptr)) return;
  glUsable_ = false;
  ownRedrawPending_ = false;
  if (egl_ != nullptr) {
    if (egl_->MakeCurrent() && hooks_.unrealize != nullptr) hooks_.unrealize(hooks_.context);
    egl_->DetachWindow();
    return;
  }
  GtkGLArea* area = GTK_GL_AREA(surface);
  gtk_gl_area_make_current(area);
  if (gtk_gl_area_get_error(area) == nullptr && hooks_.unrealize != nullptr) hooks_.unrealize(hooks_.context);
}

void GtkShell::PresentSurface() {
  if (egl_ == nullptr || !glUsable_ || hooks_.render == nullptr || areaPixelWidth_ <= 0) return;
  if (!egl_->MakeCurrent()) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  hooks_.render(hooks_.context, areaPixelWidth_, areaPixelHeight_);
  if (egl_->SwapBuffers()) CountFrameShown();
}

void GtkShell::FramePresented() {
  if (egl_ != nullptr) {
    PresentSurface();
  } else if (glArea_ != nullptr) {
    ownRedrawPending_ = true;
    QueueAreaRedraw();
  }
}

void GtkShell::CountFrameShown() {
  int64_t now = g_get_monotonic_time();
  if (framesShown_ == 0) firstShownMicroseconds_ = now;
  lastShownMicroseconds_ = now;
  framesShown_++;
}

bool GtkShell::CreateMainWindow(int clientWidth, int clientHeight) {
  if (window_ == nullptr) StartEarlyGl();
  if (!InitialiseGtk()) {
    TakeEarlyGl(false);
    return false;
  }
  if (window_ != nullptr) return true;
  verbose_ = VerboseFromEnvironment();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(Signals::OnKey), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(Signals::OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(Signals::OnDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(Signals::OnDestroy), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(Signals::OnActiveChanged), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(Signals::OnWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(Signals::OnConfigure), this);
  g_signal_connect(window_, "grab-notify", G_CALLBACK(Signals::OnGrabNotify), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(Signals::OnFocusOut), this);
  g_signal_connect(window_, "grab-broken-event", G_CALLBACK(Signals::OnGrabBroken), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menuBar = BuildMenuBar();
  std::string why;
  glArea_ = BuildNativeSurface(why);
  TakeEarlyGl(false);  // not taken: the display is not X11
  if (glArea_ == nullptr) glArea_ = BuildGlArea();
  if (verbose_) {
    if (egl_ != nullptr) {
      std::fprintf(stderr, "kqplayer: presenting through EGL on the X11 window (vsync where offered)\n");
    } else {
      std::fprintf(stderr, "kqplayer: presenting through GtkGLArea (%s)\n", why.c_str());
    }
  }
  g_signal_connect(glArea_, "unrealize", G_CALLBACK(Signals::OnAreaUnrealize), this);
  g_signal_connect(glArea_, "size-allocate", G_CALLBACK(Signals::OnAreaAllocate), this);
  gtk_box_pack_start(GTK_BOX(box), menuBar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), glArea_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  // The client area is the drawing area: the menu bar comes on top of the requested height. Hidden
  // widgets measure 0, so the contents are shown before the window is.
  gtk_widget_show_all(box);
  int menuMinimum = 0;
  int menuNatural = 0;
  gtk_widget_get_preferred_height(menuBar, &menuMinimum, &menuNatural);
  gtk_window_set_default_size(GTK_WINDOW(window_), clientWidth, clientHeight + menuNatural);
  GdkGeometry limits = {};
  limits.min_width = MIN_WINDOW_SIZE;
  limits.min_height = MIN_WINDOW_SIZE;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_widget_show(window_);
  // Showing realizes the GL area, which makes the device; start-up looks for it next.
  gtk_widget_realize(glArea_);
  Pump();
  return true;
}

void GtkShell::DestroyMainWindow() {
  if (window_ != nullptr) {
    ReleaseGl(glArea_);  // the device goes while its context can still be made current
    gtk_widget_destroy(window_);
  }
  glArea_ = nullptr;
  egl_.reset();
  DisconnectXcb();
  RemoveSources();
  if (gtkReady_) Pump();
  if (verbose_ && framesShown_ > 1) {
    double seconds = static_cast<double>(lastShownMicroseconds_ - firstShownMicroseconds_) / 1e6;
    std::fprintf(stderr, "kqplayer: %llu frames shown in %.2f s (%.1f per second)\n",
                 static_cast<unsigned long long>(framesShown_), seconds,
                 seconds > 0 ? static_cast<double>(framesShown_ - 1) / seconds : 0.0);
    framesShown_ = 0;
  }
}

void GtkShell::RemoveSources() {
  if (sizeMoveTimer_ != 0) g_source_remove(sizeMoveTimer_);
  if (sizeRuleIdle_ != 0) g_source_remove(sizeRuleIdle_);
  sizeMoveTimer_ = 0;
  sizeRuleIdle_ = 0;
}

void GtkShell::SetTitle(const std::string& utf8Title) {
  if (window_ == nullptr) return;
  gchar* valid = g_utf8_make_valid(utf8Title.c_str(), static_cast<gssize>(utf8Title.size()));
  gtk_window_set_title(GTK_WINDOW(window_), valid);
  g_free(valid);
}

bool GtkShell::MakeGlCurrent() {
  if (glArea_ == nullptr || !glUsable_) return false;
  if (egl_ != nullptr) return egl_->MakeCurrent();
  gtk_gl_area_make_current(GTK_GL_AREA(glArea_));
  return gtk_gl_area_get_error(GTK_GL_AREA(glArea_)) == nullptr;
}

void GtkShell::Queue(ShellEventKind kind, int code, int width, int height) {
  ShellEvent event;
  event.kind = kind;
  event.code = code;
  event.width = width;
  event.height = height;
  events_.push_back(event);
}

bool GtkShell::TakeEvent(ShellEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void GtkShell::Pump() {
  for (int i = 0; i < MAX_PUMP_ITERATIONS && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

void GtkShell::QueueAreaRedraw() {
  if (glArea_ != nullptr && egl_ == nullptr) gtk_gl_area_queue_render(GTK_GL_AREA(glArea_));
}

void GtkShell::RedrawOnNewFrame() {
  if (frameCounter_ == nullptr || *frameCounter_ == lastFrame_) return;
  lastFrame_ = *frameCounter_;
  QueueAreaRedraw();
}

bool GtkShell::PollEvent(ShellEvent& event) {
  RedrawOnNewFrame();
  if (events_.empty() && gtkReady_) Pump();
  // Whatever follows, a frame or an event that resets the device, works in the window's context;
  // GTK may have made another context current while it ran.
  MakeGlCurrent();
  return TakeEvent(event);
}

bool GtkShell::WaitEvent(ShellEvent& event) {
  RedrawOnNewFrame();
  while (events_.empty()) {
    if (!gtkReady_ || window_ == nullptr) return false;
    gtk_main_iteration_do(TRUE);
  }
  MakeGlCurrent();
  return TakeEvent(event);
}

}  // namespace kq
