#pragma once
// The performer's own chat input before it is sent: cut as the member's input is cut,
// "<" and ">" escaped and web addresses marked up, then checked against the forbidden
// words and the 50-character limit (counted after escaping).

#include <string>
#include <string_view>
#include <vector>

namespace app::performer {

struct PreparedLine {
  enum class Kind { Empty, Forbidden, TooLong, Send };
  Kind kind = Kind::Empty;
  std::string text;  // Send: the line as it goes out
};

PreparedLine prepareSpeak(std::string_view typed, const std::vector<std::string>& illegalWords);

}  // namespace app::performer
