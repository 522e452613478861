#include "app/chat/string_util.h"

#include <algorithm>

#include "runtime/display/text_field.h"
#include "runtime/text/shift_jis.h"
#include "runtime/text/utf8.h"

namespace app {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000 in UTF-8
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";       // U+FFFD, for a byte that starts no character

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

void dropTrailingLineBreaks(std::string_view& s) {
  while (!s.empty() && isLineBreak(s.back())) s.remove_suffix(1);
}

void replaceAll(std::string& s, std::string_view search, std::string_view replacement) {
  for (std::size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + replacement.size()))
    s.replace(at, search.size(), replacement);
}

// The bytes of the first character of s (a whole pair for one beyond the BMP); U+FFFD when
// s starts with a byte that starts no character, "" for "".
std::string_view firstCharacter(std::string_view s) {
  if (s.empty()) return {};
  const std::size_t n = rt::text::utf8SequenceLength(s);
  return n == 0 ? kReplacement : s.substr(0, n);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

}  // namespace

std::string StringUtil::escape(std::string_view s) {
  std::string out(s);
  replaceAll(out, ">", "&gt;");
  replaceAll(out, "<", "&lt;");
  return out;
}

void StringUtil::write(std::string_view handle, std::string_view text, std::string_view color, int level, ChatLog& log,
                       int size) {
  const bool system = handle.find("SYSTEM") != std::string_view::npos;
  log.push_back({escape(handle), system ? escape(text) : std::string(text), std::string(color), level, size});
  while (log.size() > logMax) log.pop_front();
}

std::string StringUtil::trim(std::string_view s) {
  dropTrailingLineBreaks(s);
  while (!s.empty() && isLineBreak(s.front())) s.remove_prefix(1);
  return std::string(s);
}

std::string StringUtil::trim2(std::string_view s) {
  dropTrailingLineBreaks(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trimZ(s);
}

std::string StringUtil::trimZ(std::string_view s) {
  while (startsWith(s, kIdeographicSpace)) s.remove_prefix(kIdeographicSpace.size());
  return std::string(s);
}

std::string StringUtil::trimSpace(std::string_view s) {
  std::string_view rest = s;
  while (!rest.empty()) {
    if (rest.front() == ' ')
      rest.remove_prefix(1);
    else if (startsWith(rest, kIdeographicSpace))
      rest.remove_prefix(kIdeographicSpace.size());
    else
      return std::string(s);
  }
  return "";
}

std::string StringUtil::trimFront(std::string_view s, std::string_view c) {
  const std::string_view first = firstCharacter(c);
  if (first.empty()) return std::string(s);
  while (startsWith(s, first)) s.remove_prefix(first.size());
  return std::string(s);
}

std::string StringUtil::trimBack(std::string_view s, std::string_view c) {
  const std::string_view first = firstCharacter(c);
  if (first.empty()) return std::string(s);
  while (endsWith(s, first)) s.remove_suffix(first.size());
  return std::string(s);
}

std::string StringUtil::stringToCharacter(std::string_view s) {
  if (characterCount(s) == 1) return std::string(s);
  return std::string(firstCharacter(s));
}

std::size_t StringUtil::characterCount(std::string_view s) {
  std::size_t units = 0;
  while (!s.empty()) {
    const std::size_t n = rt::text::utf8SequenceLength(s);
    units += n == 4 ? 2 : 1;  // four bytes encode a character beyond the BMP: a pair
    s.remove_prefix(n == 0 ? 1 : n);
  }
  return units;
}

rt::Result<std::size_t> StringUtil::getNumByte(std::string_view s) { return rt::text::shiftJisByteCount(s); }

std::string StringUtil::replace(std::string_view search, std::string_view replacement, std::string_view subject) {
  std::string out;
  if (search.empty()) {
    for (std::string_view rest = subject; !rest.empty();) {
      const std::size_t n = std::max<std::size_t>(1, rt::text::utf8SequenceLength(rest));
      if (!out.empty()) out += replacement;
      out += rest.substr(0, n);
      rest.remove_prefix(n);
    }
    return out;
  }
  std::size_t from = 0;
  for (std::size_t at = subject.find(search); at != std::string_view::npos; at = subject.find(search, from)) {
    out += subject.substr(from, at - from);
    out += replacement;
    from = at + search.size();
  }
  out += subject.substr(from);
  return out;
}

std::string StringUtil::replaceParameters(std::string_view templ,
                                          const std::vector<std::pair<std::string, std::string>>& table) {
  std::string out(templ);
  for (const auto& [key, value] : table) {
    const std::string placeholder = "##" + key + "##";
    if (const std::size_t at = out.find(placeholder); at != std::string::npos) out.replace(at, placeholder.size(), value);
  }
  return out;
}

std::string StringUtil::encodeTags(std::string_view s) {
  const std::size_t start = s.find("http://");
  if (start == std::string_view::npos) return std::string(s);
  std::size_t end = start;
  while (end < s.size()) {
    const auto c = static_cast<unsigned char>(s[end]);
    if (c < 33 || c > 126 || c == '"') break;
    ++end;
  }
  const std::string_view address = s.substr(start, end - start);
  std::string out(s.substr(0, start));
  out += "<u><font color=\"#0000ff\"><a href=\"";
  out += address;
  out += "\" target=\"_blank\">";
  out += address;
  out += "</a></font></u>";
  out += s.substr(end);
  return out;
}

bool StringUtil::checkIllegalWord(std::string_view s, const std::optional<std::vector<std::string>>& words) {
  if (!words) return true;
  for (const auto& w : *words)
    if (s.find(w) != std::string_view::npos) return false;
  return true;
}

std::string StringUtil::pickName(std::string_view label) {
  std::string_view name = label;
  if (endsWith(name, "pts") || endsWith(name, " 分")) {
    const std::size_t colon = name.rfind(':');
    name = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  }
  for (std::string_view mark : {std::string_view("【の】"), std::string_view("【携】")})
    if (startsWith(name, mark)) {
      name.remove_prefix(mark.size());
      break;
    }
  return std::string(name);
}

void StringUtil::showPasswordFormat(rt::display::TextField& field, std::string_view address) {
  if (isBlank(address)) return;
  auto format = field.defaultFormat();
  format.align = rt::display::TextAlign::Right;
  format.bold = true;
  format.underline = true;
  field.setDefaultFormat(format);
  // The address goes into an attribute: its quotes and markup characters as entities.
  std::string href = replace("&", "&amp;", address);
  href = replace("\"", "&quot;", replace("<", "&lt;", replace(">", "&gt;", href)));
  field.setHtmlText("<a href=\"" + href + "\" target=\"_blank\">" + std::string(PASSWORD_LINK_TEXT) + "</a>");
}

}  // namespace app
