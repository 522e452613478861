#pragma once
// Visibility level of a chat line, carried on the wire and in the chat log.

namespace app {

struct MessageLevel {
  static constexpr int ALL = 0;        // public line, shown with its sender's handle
  static constexpr int NO_HANDLE = 1;  // handle printed only when the viewer asks for it (typing notices)
  static constexpr int HIDDEN = 2;     // private line (whispers)
};

}  // namespace app
