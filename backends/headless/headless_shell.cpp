// Headless shell.
#include "headless/headless_shell.h"

#include <cstdio>

namespace kq {

namespace {

// How the box would have looked, for the log: nothing for a plain message.
const char* IconNote(MessageKind icon) {
  switch (icon) {
    case MessageKind::Error:
      return " (error)";
    case MessageKind::Warning:
      return " (warning)";
    case MessageKind::Plain:
      break;
  }
  return "";
}

}  // namespace

void HeadlessShell::ShowMessage(const std::string& utf8Text, const std::string&, MessageKind icon) {
  // Read through the pointer at the time of the message, so the step is current; before
  // SetStepCounter is called, messages count as step 0.
  uint64_t step = stepCounter_ != nullptr ? *stepCounter_ : 0;
  messages_.push_back({step, utf8Text, icon});
  std::fprintf(stderr, "kqheadless: message at step %llu%s: %s\n", static_cast<unsigned long long>(step),
               IconNote(icon), utf8Text.c_str());
}

std::string HeadlessShell::OpenFileDialog(const std::string&, const std::string&, const std::string&) {
  std::string answer = pendingDialogAnswer_;
  // An answer serves one dialog only: a second dialog opened by the same command gets an empty
  // string, which means cancelled.
  pendingDialogAnswer_.clear();
  return answer;
}

bool HeadlessShell::PollEvent(ShellEvent& event) {
  if (events_.empty()) return false;
  event = events_.front().event;
  // Overwrites any answer the previous event left unused, so it cannot reach a dialog of a later
  // command.
  pendingDialogAnswer_ = events_.front().dialogAnswer;
  events_.pop_front();
  return true;
}

void HeadlessShell::Queue(const ShellEvent& event, const std::string& dialogAnswer) {
  events_.push_back({event, dialogAnswer});
}

}  // namespace kq
