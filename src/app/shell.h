// The window side of the player: title, message boxes, dialogs, the browser and the event queue.
// GtkShell puts them on the desktop; HeadlessShell scripts them.
#pragma once

#include <string>

#include "base/message.h"

namespace kq {

enum class ShellEventKind {
  KeyDown,        // code: Windows virtual-key code
  KeyUp,          // code: Windows virtual-key code
  Activate,       // the window became active
  PauseEnter,     // a menu loop or a size/move loop started
  PauseLeave,     // the menu loop ended
  SizeMoveEnd,    // a size/move loop ended
  Minimise,
  Restore,        // restored or maximised
  Resize,         // width, height: new client-area size
  MenuCommand,    // code: command id
  MediaStopped,   // the media player reached the end of its file
  FocusLost,      // the window lost the keyboard to another window, a menu or a dialog
  Close,          // the close box, or a close request
  Paint,          // the window must show its picture again (exposed, resized)
  UrlOpenFailed,  // no program could open the address given to OpenUrl
};

struct ShellEvent {
  ShellEventKind kind = ShellEventKind::Close;
  int code = 0;
  int width = 0;
  int height = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Creates the main window with the given client-area size; false when that fails.
  virtual bool CreateMainWindow(int clientWidth, int clientHeight) = 0;
  virtual void DestroyMainWindow() = 0;
  virtual void SetTitle(const std::string& utf8Title) = 0;

  // Modal box with an OK button and the given icon.
  virtual void ShowMessage(const std::string& utf8Text, const std::string& utf8Caption, MessageKind icon) = 0;
  // Modal Yes/No box; true for Yes.
  virtual bool AskYesNo(const std::string& utf8Text, const std::string& utf8Caption) = 0;
  // Open-file dialog with one filter for `extension`; returns the chosen file's absolute path, or
  // empty when cancelled.
  virtual std::string OpenFileDialog(const std::string& extension, const std::string& utf8Title,
                                     const std::string& initialDirectory) = 0;
  // Opens the address in the default browser. When no program can open it, the shell queues
  // UrlOpenFailed, at once or once it learns so.
  virtual void OpenUrl(const std::string& url) = 0;

  // Takes the next waiting event without blocking; false when none waits.
  virtual bool PollEvent(ShellEvent& event) = 0;
  // Blocks until an event arrives; false when no event can ever arrive.
  virtual bool WaitEvent(ShellEvent& event) = 0;
};

}  // namespace kq
