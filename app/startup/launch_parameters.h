#pragma once
// Launch parameters: a launch string from the browser ("...orvencast...?mode=m&id=..&pass=..
// &code=..&p=true&url=..") becomes a chat login; on Android a first argument containing
// "notification:" followed by JSON is a push launch. Both are percent-decoded (UTF-8)
// first; a text that does not decode is no launch. The texts come from outside the app:
// bad escapes, bytes that are no UTF-8, a code that is no integer, a notification that is
// no JSON object are each refused with one debug line.
//
// Parse problems are written to the debug output as "invoke parameter error: " + the
// error, which names only what failed and where, never the text (it holds a password).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/resource/chat_login_data.h"
#include "runtime/text/json.h"

namespace app {

struct ParsedLaunch {
  static constexpr std::string_view LOGIN = "LOGIN";  // param: a ChatLoginData
  static constexpr std::string_view PUSH = "PUSH";    // param: the notification's JSON object

  std::string category;
  std::variant<ChatLoginData, rt::text::Json> param;
};

// The launch of the invocation `arguments` (only the first one is read), or nothing.
std::optional<ParsedLaunch> processInvokeParameter(const std::vector<std::string>& arguments);

// The chat login of a decoded launch string, or nothing: without the marker "orvencast",
// without one of mode, id, pass, code, with a mode other than "m" or "p", or with a code
// that is not a decimal integer.
std::optional<ChatLoginData> processBrowserInvokeParameter(std::optional<std::string_view> text);

}  // namespace app
