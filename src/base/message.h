// A message the player shows the user, as a value: readers return them, the layer that called the
// reader puts them in a message box. And the formatting of their texts.
#pragma once

#include <string>
#include <vector>

namespace kq {

// How a message box shows a message: plain (an OK box with no icon, every reader's and loader's
// messages), or with the warning or error icon of the display device's errors.
enum class MessageKind : unsigned char { Plain, Warning, Error };

struct Message {
  std::string text;  // UTF-8
  MessageKind kind = MessageKind::Plain;
};

using Messages = std::vector<Message>;

// printf-style formatting for the player's messages that carry a number or a name.
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kq
