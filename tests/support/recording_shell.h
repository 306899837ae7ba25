// A Shell for tests and the headless runner: records titles and messages, answers questions and
// dialogs from queues, and hands out queued events.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/shell.h"

namespace kq::testing {

// Stands in for a window system: what the player asks for is stored in public fields, and the
// replies come from fields the test fills beforehand. Yes/no questions share one fixed answer,
// while file dialogs and events are taken from the front of their queues. No call here blocks or
// shows anything.
class RecordingShell final : public Shell {
 public:
  bool CreateMainWindow(int clientWidth, int clientHeight) override {
    windowWidth = clientWidth;
    windowHeight = clientHeight;
    // The requested size is recorded even when the creation is made to fail.
    windowOpen = !failWindowCreation;
    return windowOpen;
  }
  void DestroyMainWindow() override { windowOpen = false; }
  void SetTitle(const std::string& utf8Title) override { title = utf8Title; }
  void ShowMessage(const std::string& utf8Text, const std::string& utf8Caption, MessageKind icon) override {
    messages.push_back(utf8Text);
    captions.push_back(utf8Caption);
    icons.push_back(icon);
  }
  bool AskYesNo(const std::string& utf8Text, const std::string&) override {
    questions.push_back(utf8Text);
    return answerYes;
  }
  std::string OpenFileDialog(const std::string& extension, const std::string& utf8Title,
                             const std::string& initialDirectory) override {
    dialogs.push_back({extension, utf8Title, initialDirectory});
    // An unanswered dialog returns an empty path, but the request above is still recorded.
    if (dialogAnswers.empty()) return {};
    std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
  void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
  bool PollEvent(ShellEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
  }
  // Does not wait: with no event queued it returns false at once, just as polling does.
  bool WaitEvent(ShellEvent& event) override { return PollEvent(event); }

  struct Dialog {
    std::string extension;
    std::string title;
    std::string initialDirectory;
  };

  bool failWindowCreation = false;
  bool windowOpen = false;
  int windowWidth = 0;
  int windowHeight = 0;
  std::string title;
  // Messages, captions and icons grow together, so the same index in all three belongs to one
  // ShowMessage call.
  std::vector<std::string> messages;
  std::vector<std::string> captions;
  std::vector<MessageKind> icons;
  std::vector<std::string> questions;
  // Given to every question until the test changes it.
  bool answerYes = true;
  std::vector<Dialog> dialogs;
  std::deque<std::string> dialogAnswers;
  std::vector<std::string> openedUrls;
  std::deque<ShellEvent> events;
};

}  // namespace kq::testing
