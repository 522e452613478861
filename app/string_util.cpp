/*
 * Strips line ends and leading blanks by narrowing a by-value view, so the caller's text is
 * untouched and only the remainder is copied.
 */
#include "app/string_util.h"

namespace app {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000 in UTF-8

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

void dropTrailingLineBreaks(std::string_view& s) {
  while (!s.empty() && isLineBreak(s.back())) s.remove_suffix(1);
}

}  // namespace

std::string StringUtil::trim(std::string_view s) {
  dropTrailingLineBreaks(s);
  while (!s.empty() && isLineBreak(s.front())) s.remove_prefix(1);
  return std::string(s);
}

// Two spaces, U+3000, a space, "a" and LF give " a".
std::string StringUtil::trim2(std::string_view s) {
  dropTrailingLineBreaks(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (s.substr(0, kIdeographicSpace.size()) == kIdeographicSpace) s.remove_prefix(kIdeographicSpace.size());
  return std::string(s);
}

}  // namespace app
