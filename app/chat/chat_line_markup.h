#pragma once
// The chat line markup of a log entry, read into what a renderer shows. Texts are split at
// "%%" into segments; a segment starting with "*stamp*" names a stamp; in lines of the
// handle "SYSTEM" a segment holding "%T" is a template of "%T" texts and "%L" links
// ("@C" colour RRGGBB, "@L" address, "@B" label); every other segment is plain text.
//
// Everything read here comes from other members or the server, so it is only ever text:
// the entities the writers escape with (&lt; &gt; &amp; &quot; &apos; &#39;) are shown as
// the characters they stand for, any other markup as it is. Links exist only for http and
// https addresses (a template's, or the exact link form StringUtil::encodeTags writes into
// a member's line); a refused address leaves its label as plain text. A stamp name is
// letters, digits and "_" only, at most kMaxStampName long; any other stamp segment is
// plain text. Texts longer than kMaxTextBytes (handles kMaxHandleBytes) are cut there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/chat_log_entry.h"

namespace app {

struct ChatPiece {
  enum class Kind : std::uint8_t { Text, Stamp, Link };
  Kind kind = Kind::Text;
  std::string text;            // Text: what is shown; Stamp: the stamp name; Link: the label
  std::string address;         // Link: an http or https address
  std::uint32_t linkColor = 0; // Link: RGB
  bool templateLink = false;   // Link: a system template's (drawn small), not a member line's
  bool operator==(const ChatPiece&) const = default;
};

struct ChatLine {
  std::string handle;  // as shown, without the "> "
  std::vector<ChatPiece> pieces;
  bool cut = false;    // the text or handle was longer than its limit
};

class ChatLineMarkup {
 public:
  static constexpr std::size_t kMaxTextBytes = 4096;
  static constexpr std::size_t kMaxHandleBytes = 256;
  static constexpr std::size_t kMaxStampName = 64;
  static constexpr std::size_t kMaxAddress = 2048;
  static constexpr std::string_view STAMP_MARK = "*stamp*";
  static constexpr std::string_view SYSTEM_HANDLE = "SYSTEM";

  ChatLineMarkup() = delete;

  static ChatLine parse(const ChatLogEntry& entry);
  static bool isStampName(std::string_view name);
  // An http or https address of printable ASCII without quotes, at most kMaxAddress long.
  static bool isWebAddress(std::string_view address);
  // The writers' entities as characters; anything else as it is.
  static std::string decodeEntities(std::string_view text);
  // `text` cut to at most `limit` bytes at a character boundary.
  static std::string_view cutUtf8(std::string_view text, std::size_t limit);
};

}  // namespace app
