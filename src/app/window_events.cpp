// Window events and menu commands.
#include "app/window_events.h"

#include <string>

#include "app/app_state.h"
#include "app/display_control.h"
#include "app/frame.h"
#include "app/media_control.h"
#include "app/movie_control.h"
#include "app/shell.h"
#include "app/show_message.h"
#include "base/file_system.h"
#include "base/message.h"
#include "media/music_player.h"

namespace kq {
namespace {

// The dialog returns an absolute path; the chosen file's folder becomes the current directory
// and the folder the next dialog opens in.
std::string ChooseFile(AppState& app, const char* extension, const char* title) {
  // Until a folder has been remembered, the dialog opens in the data directory.
  if (app.lastDialogDirectory.empty()) app.lastDialogDirectory = app.dataDirectory;
  std::string path = app.shell->OpenFileDialog(extension, title, app.lastDialogDirectory);
  // Cancelling returns an empty name and leaves both the current directory and the remembered
  // folder as they were.
  if (path.empty()) return {};
  size_t slash = path.find_last_of('/');
  // "/home/u/a.mid" gives the folder "/home/u". For "/a.mid" the slash is at 0, so one character
  // is kept and the folder is "/" rather than empty. A path without a slash gives ".".
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  // The folder is remembered only once the change succeeded, and is read back from the file system
  // rather than copied from the path.
  if (app.files->ChangeDirectory(folder)) app.lastDialogDirectory = app.files->CurrentDirectory();
  // The bare file name is enough for the callers because the current directory is now its folder.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A count rather than a flag, because reasons to pause can overlap: a menu loop entered while
// minimised takes two leaves to undo.
void Pause(AppState& app) { app.frame.pauseCount++; }

void LeavePause(AppState& app) {
  // A leave without a matching enter stops at zero, so it cannot cancel out a later pause.
  if (app.frame.pauseCount > 0) app.frame.pauseCount--;
}

}  // namespace

void CloseMainWindow(AppState& app) {
  if (app.shell != nullptr) app.shell->DestroyMainWindow();
  // Only marks the end: the main loop has to see the flag and return before the exit code is used.
  app.quit = true;
  app.exitCode = 0;
}

void RunMenuCommand(AppState& app, int commandId) {
  switch (commandId) {
    case MENU_EXIT:
      if (app.shell->AskYesNo("終了しても、よろしいですか？", DEFAULT_TITLE)) CloseMainWindow(app);
      // Also needed after a No: the time spent in the box must not turn into catch-up steps.
      RestartFrameClock(app.frame, *app.clock);
      break;
    case MENU_DOWNLOAD:
      app.shell->OpenUrl(KQ_DOWNLOAD_URL);
      break;
    case MENU_OPEN_MOVIE: {
      std::string name = ChooseFile(app, "KQV", "読み込むムービーファイル( KQV )を選択して下さい");
      if (!name.empty()) StartMovieFromOutside(app, name);
      RestartFrameClock(app.frame, *app.clock);
      break;
    }
    case MENU_MIDI_MEDIA: {
      std::string name = ChooseFile(app, "MID", "読み込む MIDI ファイルを選択して下さい");
      if (!name.empty()) {
        // The two MIDI commands use different players. Each silences the other's before starting
        // its own, so two tunes do not sound together.
        MusicStop(*app.media);
        MediaPlay(app, name, true);
      }
      RestartFrameClock(app.frame, *app.clock);
      break;
    }
    case MENU_MIDI_DIRECT: {
      std::string name = ChooseFile(app, "MID", "読み込む MIDI ファイルを選択して下さい");
      if (!name.empty()) {
        MediaClose(app);
        MusicPlay(*app.media, *app.files, name, true);
      }
      RestartFrameClock(app.frame, *app.clock);
      break;
    }
    default:
      break;
  }
}

void HandleShellEvent(AppState& app, const ShellEvent& event) {
  switch (event.kind) {
    case ShellEventKind::KeyDown:
      SetKeyDown(app.keys, event.code, true);
      break;
    case ShellEventKind::KeyUp:
      // Escape closes the window on release, not on press.
      if (event.code == VK_ESCAPE_CODE) {
        CloseMainWindow(app);
        break;
      }
      SetKeyDown(app.keys, event.code, false);
      break;
    case ShellEventKind::Activate:
      RestartFrameClock(app.frame, *app.clock);
      break;
    case ShellEventKind::PauseEnter:
      Pause(app);
      break;
    case ShellEventKind::PauseLeave:
    case ShellEventKind::SizeMoveEnd:
      LeavePause(app);
      break;
    case ShellEventKind::Minimise:
      // Repeated Minimise events count as one pause, matching the single leave that Restore makes.
      if (!app.frame.minimised) {
        app.frame.minimised = true;
        Pause(app);
      }
      break;
    case ShellEventKind::Restore:
      // Restore also arrives when the window is maximised. Without this test, that would take away
      // a pause held by something else.
      if (app.frame.minimised) {
        app.frame.minimised = false;
        LeavePause(app);
      }
      break;
    case ShellEventKind::Resize:
      FitToClientArea(app, event.width, event.height);
      break;
    case ShellEventKind::MenuCommand:
      RunMenuCommand(app, event.code);
      break;
    case ShellEventKind::MediaStopped:
      HandleMediaStopped(app);
      break;
    case ShellEventKind::FocusLost:
      // Keys released where the window cannot see it would stay down: forget them all.
      ReleaseAllKeys(app.keys);
      break;
    case ShellEventKind::Close:
      CloseMainWindow(app);
      break;
    case ShellEventKind::Paint:
      // A running loop draws its next frame anyway; a paused one shows the current state now.
      if (!IsActive(app.frame) && !app.frame.minimised && app.device != nullptr) PresentFrame(app);
      break;
    case ShellEventKind::UrlOpenFailed:
      ShowMessage(app, FormatMessage("%s を開くことができませんでした。", KQ_DOWNLOAD_URL));
      break;
  }
}

}  // namespace kq
