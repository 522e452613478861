/*
 * Escapes markup characters, trims chat text and appends entries to a log of bounded length. The
 * trims only narrow a view and copy what remains once, on return.
 */
#include "app/chat/string_util.h"

namespace app {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000 in UTF-8

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

void dropTrailingLineBreaks(std::string_view& s) {
  while (!s.empty() && isLineBreak(s.back())) s.remove_suffix(1);
}

void replaceAll(std::string& s, std::string_view search, std::string_view replacement) {
  // The search resumes behind the inserted text, so a replacement holding the search text is not
  // replaced again. The search text must not be empty: it would match everywhere and the loop
  // would not end.
  for (std::size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + replacement.size()))
    s.replace(at, search.size(), replacement);
}

}  // namespace

std::string StringUtil::escape(std::string_view s) {
  std::string out(s);
  // "a<b>" becomes "a&lt;b&gt;". Neither replacement contains an angle bracket, so the second pass
  // leaves the output of the first alone.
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
  while (s.substr(0, kIdeographicSpace.size()) == kIdeographicSpace) s.remove_prefix(kIdeographicSpace.size());
  return std::string(s);
}

}  // namespace app
