#pragma once
// One line of a chat log, as the writers append it and the renderer draws it, and the
// log itself: oldest first, at most StringUtil::logMax entries.

#include <deque>
#include <string>

namespace app {

struct ChatLogEntry {
  std::string handle;  // escaped; "SYSTEM" for the member's system lines
  std::string text;    // escaped only for system lines; may hold the chat line markup
  std::string color;   // "#" + six hexadecimal digits
  int level = 0;       // a MessageLevel
  int fontSize = 0;    // the size the writer passed; 0 when none

  bool operator==(const ChatLogEntry&) const = default;
};

using ChatLog = std::deque<ChatLogEntry>;

}  // namespace app
