/*
 * Reads one log entry into a ChatLine. parse() cuts handle and text to their limits, splits the
 * text at "%%" and hands each non-empty segment to the stamp check, readTemplate() or readPlain().
 * These append to one piece list, so the pieces stay in the order of the text and neighbouring
 * texts become one. A link or stamp that fails its check ends up as text instead of failing the
 * line. Nothing is kept between calls.
 */
#include "app/chat/chat_line_markup.h"

#include <array>
#include <utility>

namespace app {
namespace {

using Kind = ChatPiece::Kind;

// "a%%b%%" split at "%%" gives "a", "b" and an empty part; even an empty text gives one part. `at`
// must not be empty, or the search would never move on. The parts point into the text behind `s`,
// which has to outlive them.
std::vector<std::string_view> split(std::string_view s, std::string_view at) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t next = s.find(at, from);
    if (next == std::string_view::npos) {
      parts.push_back(s.substr(from));
      return parts;
    }
    parts.push_back(s.substr(from, next - from));
    from = next + at.size();
  }
}

// substr() clamps to the length of `s`, so a text shorter than `p` just compares unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Only `s` is folded to lower case, so `p` must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != p[i]) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six hexadecimal digits RRGGBB; anything else is black.
std::uint32_t linkColor(std::string_view s) {
  if (s.size() != 6) return 0;
  std::uint32_t v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return 0;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Entities are decoded before the text joins the last piece, so the end of one part and the start
// of the next cannot form an entity together.
void addText(std::vector<ChatPiece>& out, std::string_view text) {
  if (text.empty()) return;
  std::string shown = ChatLineMarkup::decodeEntities(text);
  if (!out.empty() && out.back().kind == Kind::Text)
    out.back().text += shown;
  else
    out.push_back({Kind::Text, std::move(shown), {}, 0, false});
}

// Every link piece is made here, so a new caller gets the address test as well.
void addLink(std::vector<ChatPiece>& out, std::string_view label, std::string_view address, std::uint32_t color,
             bool templateLink) {
  if (!ChatLineMarkup::isWebAddress(address)) {
    addText(out, label);
    return;
  }
  out.push_back({Kind::Link, ChatLineMarkup::decodeEntities(label), std::string(address), color, templateLink});
}

// "%T" texts and "%L" links; the piece before the first "%" is not shown.
void readTemplate(std::vector<ChatPiece>& out, std::string_view segment) {
  const auto pieces = split(segment, "%");
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (startsWith(piece, "T")) {
      addText(out, piece.substr(1));
    } else if (startsWith(piece, "L")) {
      std::string_view color, address, label;
      const auto parts = split(piece, "@");
      // parts[0] is what stands before the first "@". The fields may come in any order, a repeated
      // one overwrites the earlier, and unknown letters are skipped.
      for (std::size_t j = 1; j < parts.size(); ++j) {
        if (parts[j].empty()) continue;
        const std::string_view rest = parts[j].substr(1);
        switch (parts[j][0]) {
          case 'C':
            color = rest;
            break;
          case 'L':
            address = rest;
            break;
          case 'B':
            label = rest;
            break;
          default:
            break;
        }
      }
      // A missing field stays empty: without "@C" the link is black, without "@L" the address is
      // refused and the label becomes text.
      addLink(out, label, address, linkColor(color), true);
    }
  }
}

// A member's line: plain text in which StringUtil::encodeTags' exact link form is a link.
void readPlain(std::vector<ChatPiece>& out, std::string_view segment) {
  static constexpr std::string_view kOpen = "<u><font color=\"#0000ff\"><a href=\"";
  static constexpr std::string_view kMiddle = "\" target=\"_blank\">";
  static constexpr std::string_view kClose = "</a></font></u>";
  for (std::size_t from = 0;;) {
    const std::size_t open = segment.find(kOpen, from);
    if (open == std::string_view::npos) {
      addText(out, segment.substr(from));
      return;
    }
    const std::size_t addressAt = open + kOpen.size();
    const std::size_t middle = segment.find(kMiddle, addressAt);
    // npos is passed on by hand: adding a length to it would wrap round to a small position, and
    // the closing part would be searched from near the start.
    const std::size_t labelAt = middle == std::string_view::npos ? middle : middle + kMiddle.size();
    const std::size_t close = middle == std::string_view::npos ? middle : segment.find(kClose, labelAt);
    // The form is not complete, so the rest of the segment, opening part included, is text.
    if (close == std::string_view::npos) {
      addText(out, segment.substr(from));
      return;
    }
    const std::string_view address = segment.substr(addressAt, middle - addressAt);
    const std::string_view label = segment.substr(labelAt, close - labelAt);
    const std::size_t end = close + kClose.size();
    // The label has to equal the address, so a member's link shows the very address it opens.
    if (label != address || !ChatLineMarkup::isWebAddress(address)) {
      addText(out, segment.substr(from, end - from));  // not the form we write: text as it is
    } else {
      addText(out, segment.substr(from, open - from));
      addLink(out, label, address, 0x0000FF, false);
    }
    // `end` lies past the closing part, so every round moves forward.
    from = end;
  }
}

}  // namespace

std::string_view ChatLineMarkup::cutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. If it is a continuation byte (10xxxxxx), the cut would
  // split a character, so it moves back to that character's first byte, which is then left out
  // too: "abc" and a two-byte letter at limit 4 give "abc".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// CLog puts the name unescaped into the picture's address, where a "/" or "?" would change what is
// asked for.
bool ChatLineMarkup::isStampName(std::string_view name) {
  if (name.empty() || name.size() > kMaxStampName) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool ChatLineMarkup::isWebAddress(std::string_view address) {
  if (address.size() > kMaxAddress) return false;
  const std::size_t scheme = startsWithNoCase(address, "https://") ? 8 : startsWithNoCase(address, "http://") ? 7 : 0;
  if (scheme == 0 || address.size() == scheme) return false;
  for (char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    // The range 33 to 126 leaves out spaces, control bytes and each byte of a non-ASCII character.
    if (c < 33 || c > 126 || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  return true;
}

std::string ChatLineMarkup::decodeEntities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 6> kEntities{{
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}}};
  std::string out;
  out.reserve(text.size());
  // Replaced characters are not read again, so "&amp;lt;" becomes "&lt;" and not "<".
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (startsWith(text.substr(i), entity)) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

ChatLine ChatLineMarkup::parse(const ChatLogEntry& entry) {
  ChatLine line;
  // The limits count the bytes as written, before entities are decoded.
  const std::string_view handle = cutUtf8(entry.handle, kMaxHandleBytes);
  const std::string_view text = cutUtf8(entry.text, kMaxTextBytes);
  line.cut = handle.size() != entry.handle.size() || text.size() != entry.text.size();
  line.handle = decodeEntities(handle);
  const bool system = entry.handle == SYSTEM_HANDLE;
  // "hi%%*stamp*cat%%there" gives the text "hi", the stamp "cat" and the text "there".
  for (std::string_view segment : split(text, "%%")) {
    if (segment.empty()) continue;
    if (startsWith(segment, STAMP_MARK) && isStampName(segment.substr(STAMP_MARK.size()))) {
      line.pieces.push_back({Kind::Stamp, std::string(segment.substr(STAMP_MARK.size())), {}, 0, false});
    } else if (startsWith(segment, STAMP_MARK)) {
      // This goes past readPlain(), so a link form inside a refused stamp segment stays text.
      addText(line.pieces, segment);
    } else if (system && segment.find("%T") != std::string_view::npos) {
      readTemplate(line.pieces, segment);
    } else {
      readPlain(line.pieces, segment);
    }
  }
  return line;
}

}  // namespace app
