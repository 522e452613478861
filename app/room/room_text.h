#pragma once
// The few text operations the member's chat input needs beyond StringUtil's escape and
// trim: leading ideographic spaces, replace-all, the first plain web address as link
// markup, the forbidden-word test and the length in UTF-16 units (what a "character" of
// the length limit is). Kept here until the chat text module offers them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app::room_text {

// Without its leading ideographic spaces (U+3000).
std::string trimZ(std::string_view s);
// `subject` with every `search` replaced by `replacement`; an empty search changes nothing.
std::string replace(std::string_view search, std::string_view replacement, std::string_view subject);
// The first "http://" address (up to a character below 33, above 126 or a double quote)
// wrapped in <u><font color="#0000ff"><a href="L" target="_blank">L</a></font></u>.
std::string encodeTags(std::string_view s);
// True when `s` holds none of the words (plain, case-sensitive substrings).
bool checkIllegalWord(std::string_view s, const std::vector<std::string>& words);
// The length of UTF-8 text in UTF-16 code units; a bad byte counts as one unit.
std::size_t utf16Length(std::string_view s);

}  // namespace app::room_text
