// The window's modal boxes: message box, Yes/No question, open-file dialog, and the browser.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "gtk/extension_match.h"
#include "gtk/gtk_shell.h"

namespace kq {
namespace {

std::string ValidUtf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// GTK's own wording for a button, in the user's language.
const char* GtkText(const char* text) { return g_dgettext("gtk30", text); }

GtkMessageType MessageTypeOf(MessageKind icon) {
  switch (icon) {
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Plain:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

// GTK 3's message box draws no picture for its type: the icon goes in front of the text, in the
// box that holds the text.
void AddIcon(GtkWidget* dialog, MessageKind icon) {
  if (icon == MessageKind::Plain) return;
  GtkWidget* textArea = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GtkWidget* row = gtk_widget_get_parent(textArea);
  if (row == nullptr || !GTK_IS_BOX(row)) return;
  GtkWidget* image = gtk_image_new_from_icon_name(
      icon == MessageKind::Error ? "dialog-error" : "dialog-warning", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), image, 0);
  gtk_widget_show(image);
}

// A modal box owned by `owner` (none once the window is gone), captioned `caption`; returns the
// response.
int RunBox(GtkWidget* owner, GtkButtonsType buttons, GtkResponseType defaultResponse, MessageKind icon,
           const std::string& text, const std::string& caption) {
  GtkWidget* dialog =
      gtk_message_dialog_new(owner != nullptr ? GTK_WINDOW(owner) : nullptr,
                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             MessageTypeOf(icon), buttons, "%s", ValidUtf8(text).c_str());
  AddIcon(dialog, icon);
  gtk_window_set_title(GTK_WINDOW(dialog), ValidUtf8(caption).c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultResponse);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response;
}

gboolean MatchesExtension(const GtkFileFilterInfo* info, gpointer data) {
  const std::string* extension = static_cast<const std::string*>(data);
  if (info->filename != nullptr) return HasExtensionIgnoringCase(info->filename, *extension);
  return info->display_name != nullptr && HasExtensionIgnoringCase(info->display_name, *extension);
}

void DeleteExtension(gpointer data) { delete static_cast<std::string*>(data); }

}  // namespace

void GtkShell::ShowMessage(const std::string& utf8Text, const std::string& utf8Caption, MessageKind icon) {
  if (!gtkReady_) {
    std::fprintf(stderr, "kqplayer: %s\n", utf8Text.c_str());
    return;
  }
  RunBox(window_, GTK_BUTTONS_OK, GTK_RESPONSE_OK, icon, utf8Text, utf8Caption);
}

bool GtkShell::AskYesNo(const std::string& utf8Text, const std::string& utf8Caption) {
  if (!gtkReady_) return false;
  // Yes is the default button, as in the Windows box.
  return RunBox(window_, GTK_BUTTONS_YES_NO, GTK_RESPONSE_YES, MessageKind::Plain, utf8Text, utf8Caption) ==
         GTK_RESPONSE_YES;
}

std::string GtkShell::OpenFileDialog(const std::string& extension, const std::string& utf8Title,
                                     const std::string& initialDirectory) {
  if (!gtkReady_) return {};
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      ValidUtf8(utf8Title).c_str(), window_ != nullptr ? GTK_WINDOW(window_) : nullptr,
      GTK_FILE_CHOOSER_ACTION_OPEN, GtkText("_Cancel"), GTK_RESPONSE_CANCEL, GtkText("_Open"),
      GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  // One filter, "KQV Files (*.KQV)", that also takes the extension in other letter cases.
  GtkFileFilter* filter = gtk_file_filter_new();
  std::string filterName = extension + " Files (*." + extension + ")";
  gtk_file_filter_set_name(filter, filterName.c_str());
  gtk_file_filter_add_custom(
      filter, static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME),
      MatchesExtension, new std::string(extension), DeleteExtension);
  gtk_file_chooser_add_filter(chooser, filter);
  if (!initialDirectory.empty()) gtk_file_chooser_set_current_folder(chooser, initialDirectory.c_str());

  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

// The address goes to the program registered for its scheme; without one, to the desktop's opener,
// whose failure comes later, when it exits. Each way, a failure queues UrlOpenFailed: the menu
// command must not end in silence.
void GtkShell::OpenUrl(const std::string& url) {
  if (gtkReady_) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    GAppInfo* handler = scheme != nullptr ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    g_free(scheme);
    if (handler != nullptr) {
      GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
      GList uris = {const_cast<gchar*>(url.c_str()), nullptr, nullptr};
      GError* error = nullptr;
      bool launched = g_app_info_launch_uris(handler, &uris, G_APP_LAUNCH_CONTEXT(launch), &error);
      if (!launched) {
        std::fprintf(stderr, "kqplayer: cannot open %s: %s\n", url.c_str(), error->message);
        g_clear_error(&error);
      }
      g_object_unref(launch);
      g_object_unref(handler);
      if (!launched) Queue(ShellEventKind::UrlOpenFailed);
      return;
    }
  }
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                     &pid, &error)) {
    std::fprintf(stderr, "kqplayer: cannot open %s: %s\n", url.c_str(), error->message);
    g_clear_error(&error);
    Queue(ShellEventKind::UrlOpenFailed);
    return;
  }
  g_child_watch_add(pid, OnOpenerExit, this);
}

void GtkShell::OnOpenerExit(int pid, int status, void* data) {
  GtkShell* shell = static_cast<GtkShell*>(data);
  g_spawn_close_pid(pid);
  if (!g_spawn_check_wait_status(status, nullptr)) shell->Queue(ShellEventKind::UrlOpenFailed);
}

}  // namespace kq
