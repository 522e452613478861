#pragma once
// Text operations of the chat input and the chat log. Class-level only.
//
// Texts are UTF-8. Where an operation counts or takes "characters" it means UTF-16 code
// units, as the chat's length rules are written: a character outside the BMP (an emoji)
// counts as two. Where an operation hands out a single character and that character is
// such a pair, it hands out the whole pair: half of one cannot be written in UTF-8, and
// these operations never produce text that is not UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "runtime/core/result.h"

namespace rt::display {
class TextField;
}

namespace app {

class StringUtil {
 public:
  // The number of entries a chat log keeps.
  static constexpr std::size_t logMax = 40;
  // The forgotten-password link's text.
  static constexpr std::string_view PASSWORD_LINK_TEXT = "ID・PASSを忘れた方はコチラ";

  StringUtil() = delete;

  // Every ">" as "&gt;", then every "<" as "&lt;"; ampersands and quotes stay.
  static std::string escape(std::string_view s);
  // Appends one entry to `log` (the handle escaped; the text escaped only when the handle
  // holds "SYSTEM"), dropping the oldest while it holds more than logMax. The writers of
  // this app read the log itself, so no HTML form of it is built.
  static void write(std::string_view handle, std::string_view text, std::string_view color, int level, ChatLog& log,
                    int size = 0);

  // Without its trailing, then its leading CR and LF characters.
  static std::string trim(std::string_view s);
  // Without its trailing CR and LF characters, then its leading spaces (U+0020), then its
  // leading ideographic spaces (U+3000); a space after an ideographic space stays.
  static std::string trim2(std::string_view s);
  // Without its leading ideographic spaces (U+3000); ordinary spaces stay.
  static std::string trimZ(std::string_view s);
  // "" when s holds nothing but spaces and ideographic spaces (or nothing); else s.
  static std::string trimSpace(std::string_view s);
  // s without every leading (trailing) occurrence of c's first character; an empty c
  // leaves s as it is.
  static std::string trimFront(std::string_view s, std::string_view c);
  static std::string trimBack(std::string_view s, std::string_view c);
  // s when it is one character long, else its first character ("" for ""). An emoji is
  // two characters long, and its first character is the whole emoji (see above).
  static std::string stringToCharacter(std::string_view s);
  // Length in characters (UTF-16 code units).
  static std::size_t characterCount(std::string_view s);
  // Bytes of s in Shift_JIS (code page 932); a character it lacks counts as one byte.
  static rt::Result<std::size_t> getNumByte(std::string_view s);

  // `subject` with every occurrence of `search` replaced. An empty `search` stands between
  // every two characters, as splitting at an empty text does (a pair stays whole).
  static std::string replace(std::string_view search, std::string_view replacement, std::string_view subject);
  // The template with the first "##key##" of each key, in the table's order, filled.
  static std::string replaceParameters(std::string_view templ,
                                       const std::vector<std::pair<std::string, std::string>>& table);
  // s with its first "http://" address wrapped in link markup (underlined, blue, target
  // "_blank"); the address ends before a space, a control character, a double quote or
  // anything beyond ASCII. Secure addresses and later addresses stay plain.
  static std::string encodeTags(std::string_view s);
  // true when s contains none of the words (or there is no list).
  static bool checkIllegalWord(std::string_view s, const std::optional<std::vector<std::string>>& words);
  static bool isBlank(std::optional<std::string_view> s) { return !s || s->empty(); }
  // The handle inside a member-list label: "【の】taro:120pts" is "taro".
  static std::string pickName(std::string_view label);
  // Fills `field` with the forgotten-password link to `address`, right-aligned, bold and
  // underlined; a blank address leaves it untouched.
  static void showPasswordFormat(rt::display::TextField& field, std::string_view address);
};

}  // namespace app
