#pragma once
// Text operations of the chat input and the chat log. Class-level only.

#include <string>
#include <string_view>

namespace app {

class StringUtil {
 public:
  StringUtil() = delete;

  // Without its trailing, then its leading CR and LF characters.
  static std::string trim(std::string_view s);
  // Without its trailing CR and LF characters, then its leading spaces (U+0020), then its
  // leading ideographic spaces (U+3000); a space after an ideographic space stays.
  static std::string trim2(std::string_view s);
};

}  // namespace app
