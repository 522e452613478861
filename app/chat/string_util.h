#pragma once
// Text operations of the chat input and the chat log. Class-level only.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/chat/chat_log_entry.h"

namespace app {

class StringUtil {
 public:
  // The number of entries a chat log keeps.
  static constexpr std::size_t logMax = 40;

  StringUtil() = delete;

  // Every ">" as "&gt;", then every "<" as "&lt;"; ampersands and quotes stay.
  static std::string escape(std::string_view s);
  // Appends one entry to `log` (the handle escaped; the text escaped only when the handle
  // holds "SYSTEM"), dropping the oldest while it holds more than logMax.
  static void write(std::string_view handle, std::string_view text, std::string_view color, int level, ChatLog& log,
                    int size = 0);

  // Without its trailing, then its leading CR and LF characters.
  static std::string trim(std::string_view s);
  // Without its trailing CR and LF characters, then its leading spaces (U+0020), then its
  // leading ideographic spaces (U+3000); a space after an ideographic space stays.
  static std::string trim2(std::string_view s);
};

}  // namespace app
