/*
 * Cleans and escapes the typed text step by step, then lets the checks judge that result.
 */
#include "app/performer/performer_speak.h"

#include "app/chat/string_util.h"
#include "app/performer/performer_texts.h"

namespace app::performer {

PreparedLine prepareSpeak(std::string_view typed, const std::vector<std::string>& illegalWords) {
  std::string text = StringUtil::trim(typed);
  text = StringUtil::replace("\n", "", text);
  text = StringUtil::replace("\r", "", text);
  text = StringUtil::trimZ(text);
  if (text.empty()) return {};
  // Escaping comes first, so the markup encodeTags adds is not itself escaped.
  text = StringUtil::encodeTags(StringUtil::escape(text));
  // checkIllegalWord is true for a line that passes; asked before the length, so an overlong line
  // with a forbidden word is Forbidden.
  if (!StringUtil::checkIllegalWord(text, illegalWords)) return {PreparedLine::Kind::Forbidden, {}};
  if (StringUtil::characterCount(text) > PerformerTexts::MAX_TEXT) return {PreparedLine::Kind::TooLong, {}};
  return {PreparedLine::Kind::Send, std::move(text)};
}

}  // namespace app::performer
