/*
 * Works on UTF-8 text as plain bytes and shares no state, so a caller can chain these functions in
 * whatever order its input needs.
 */
#include "app/room/room_text.h"

namespace app::room_text {

namespace {
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
}

std::string trimZ(std::string_view s) {
  while (s.starts_with(kIdeographicSpace)) s.remove_prefix(kIdeographicSpace.size());
  return std::string(s);
}

std::string replace(std::string_view search, std::string_view replacement, std::string_view subject) {
  // An empty search would match at the same place without end, as `from` would not move on.
  if (search.empty()) return std::string(subject);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = subject.find(search); at != std::string_view::npos; at = subject.find(search, from)) {
    out.append(subject.substr(from, at - from)).append(replacement);
    // The search resumes in the subject behind the match, so a replacement is not searched again:
    // "a" by "aa" in "aba" gives "aabaa".
    from = at + search.size();
  }
  return out.append(subject.substr(from));
}

std::string encodeTags(std::string_view s) {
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
  out.append(address).append("\" target=\"_blank\">").append(address).append("</a></font></u>");
  return out.append(s.substr(end));
}

bool checkIllegalWord(std::string_view s, const std::vector<std::string>& words) {
  for (const auto& word : words)
    if (s.find(word) != std::string_view::npos) return false;
  return true;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end counts byte by byte. Only a four-byte character takes two
    // units: "a", U+3000 and one such character are 8 bytes and 4 units.
    if (i + len > s.size()) len = 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

}  // namespace app::room_text
