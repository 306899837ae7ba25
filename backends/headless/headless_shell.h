// The shell of the headless runner: no window; messages are recorded with the step they came in
// and printed to stderr; the exit question is answered yes; dialogs answer from the script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/shell.h"

namespace kq {

struct RecordedMessage {
  uint64_t step = 0;
  std::string text;  // UTF-8
  MessageKind icon = MessageKind::Plain;
};

class HeadlessShell final : public Shell {
 public:
  // `stepCounter` tells which step a message belongs to (the step running, or the last one run).
  void SetStepCounter(const uint64_t* stepCounter) { stepCounter_ = stepCounter; }

  bool CreateMainWindow(int, int) override { return true; }
  void DestroyMainWindow() override {}
  void SetTitle(const std::string& utf8Title) override { title_ = utf8Title; }
  void ShowMessage(const std::string& utf8Text, const std::string& utf8Caption, MessageKind icon) override;
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  std::string OpenFileDialog(const std::string&, const std::string&, const std::string&) override;
  void OpenUrl(const std::string& url) override { openedUrls_.push_back(url); }
  bool PollEvent(ShellEvent& event) override;
  bool WaitEvent(ShellEvent& event) override { return PollEvent(event); }

  // Queues an event; a menu command may carry what its file dialog returns (empty: cancelled).
  void Queue(const ShellEvent& event, const std::string& dialogAnswer = {});
  bool HasEvents() const { return !events_.empty(); }

  const std::vector<RecordedMessage>& Messages() const { return messages_; }
  const std::string& Title() const { return title_; }

 private:
  struct QueuedEvent {
    ShellEvent event;
    std::string dialogAnswer;
  };

  const uint64_t* stepCounter_ = nullptr;
  std::deque<QueuedEvent> events_;
  std::string pendingDialogAnswer_;
  std::vector<RecordedMessage> messages_;
  std::vector<std::string> openedUrls_;
  std::string title_;
};

}  // namespace kq
