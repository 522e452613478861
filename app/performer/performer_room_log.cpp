/*
 * Builds the performer's chat log, the typing line and the history handed to newcomers. Chat,
 * system, login, logout, whisper and received history lines all pass through writeWel, which
 * filters, shortens, recolours and stores them before reporting the new display_ through
 * logChanged. history_ is separate from display_ and takes only shared party lines. The context_
 * callbacks supply the current state and may be unset, which each use checks.
 */
#include "app/performer/performer_room_log.h"

#include <algorithm>

#include "app/chat/chat_line_markup.h"
#include "app/chat/string_util.h"
#include "app/performer/performer_texts.h"
#include "app/resource/message_level.h"
#include "runtime/core/debug_output.h"

namespace app::performer {
namespace {

using rt::amf0::Value;
using T = PerformerTexts;

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The characters [from, from + count) of s, counted as the chat counts them.
std::string characters(std::string_view s, std::size_t from, std::size_t count) {
  // Steps through UTF-8 by lead byte. A four-byte character advances the index by 2, as in UTF-16,
  // so a character following one at index 0 has index 2. A sequence cut off at the end of s is
  // copied as far as it goes.
  std::string out;
  std::size_t at = 0, index = 0;
  while (at < s.size() && index < from + count) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t units = len == 4 ? 2 : 1;
    if (index >= from) out.append(s.substr(at, len));
    at += len;
    index += units;
  }
  return out;
}

}  // namespace

void PerformerRoomLog::writeWel(std::string_view handle, std::string_view text, std::string_view color, int level,
                                bool shared) {
  // Hidden lines are dropped unless the text carries the peep marker or the handle one of these
  // office or private marks.
  if (level == MessageLevel::HIDDEN && !contains(text, "*のぞき*から") && !contains(handle, "非公開") &&
      !contains(handle, "エージェント") && !contains(handle, "事務局"))
    return;
  // A line arriving while the screen is not shown is lost altogether: it reaches neither the
  // display nor the history. An unset callback counts as shown.
  if (context_.screenShown && !context_.screenShown()) return;
  // Lines come from any room client: her log and the history she hands to newcomers keep no
  // more of a line than the comment list can show.
  const std::string_view keptText = ChatLineMarkup::cutUtf8(text, ChatLineMarkup::kMaxTextBytes);
  const std::string_view keptHandle = ChatLineMarkup::cutUtf8(handle, ChatLineMarkup::kMaxHandleBytes);
  if (keptText.size() != text.size() || keptHandle.size() != handle.size())
    rt::debugOut("chat line cut: " + std::to_string(text.size()) + " bytes of text, " + std::to_string(handle.size()) +
                 " of handle");
  text = keptText;
  handle = keptHandle;
  // A logged line ends its sender's typing mark without a separate status message.
  changeInputStatus(handle, false);
  std::string shown = StringUtil::replace("ショット", "SHOT", text);
  shown = StringUtil::replace("*のぞき*から", "のぞき会員様から", shown);
  const std::string own = context_.ownHandle ? context_.ownHandle() : std::string();
  std::string_view display = color;
  // The first match wins, so her own line in 000000 gets OWN_DISPLAY_COLOR and not the dark
  // replacement. The empty test keeps a line without a handle from passing as hers when her handle
  // is unknown.
  if (!own.empty() && handle == own)
    display = T::OWN_DISPLAY_COLOR;
  else if (handle == T::SYSTEM_HANDLE)
    display = T::SYSTEM_COLOR;
  else if (contains(color, "000000"))
    display = T::DARK_DISPLAY_COLOR;
  const int size = context_.fontSize ? context_.fontSize() : 0;
  const bool twoShot = context_.twoShotRunning && context_.twoShotRunning();
  // Whispers pass shared as false and so stay out of what newcomers receive, as do system lines
  // and anything said during a two-shot. With no chatting callback nothing is kept.
  if (shared && !contains(handle, T::SYSTEM_HANDLE) && !twoShot && context_.chatting && context_.chatting()) {
    history_.push_back({shown, std::string(handle), level, size});
    // Drops from the front, so the newest HISTORY_MAX lines remain in order.
    if (history_.size() > T::HISTORY_MAX) history_.erase(history_.begin(), history_.end() - T::HISTORY_MAX);
  }
  // System lines show no name; their texts are ours or the server's, escaped as text.
  if (handle == T::SYSTEM_HANDLE)
    StringUtil::write("", StringUtil::escape(shown), display, level, display_, size);
  else
    StringUtil::write(handle, shown, display, level, display_, size);
  if (outcomes_.logChanged) outcomes_.logChanged(display_);
}

void PerformerRoomLog::writeSystem(std::string_view text) {
  writeWel(T::SYSTEM_HANDLE, text, T::SYSTEM_COLOR, MessageLevel::ALL);
}

// Condenses the visit text into first or last visit plus purchase yes or no. "前回:0123456789有" has
// its label at 0, so ten characters are taken from index 3, giving "前回0123456789/購入有". Text
// containing "初" gives "初ログイン" and skips the search.
std::string PerformerRoomLog::visitSummary(std::string_view info) {
  std::string out;
  if (contains(info, "初")) {
    out = "初ログイン";
  } else {
    const auto at = info.find("前回:");
    // Three characters after the start of "前回:" (or the third character without it).
    const std::size_t from = at == std::string_view::npos ? 2 : StringUtil::characterCount(info.substr(0, at)) + 3;
    out = "前回" + characters(info, from, 10);
  }
  return out + "/購入" + (contains(info, "有") ? "有" : "無");
}

void PerformerRoomLog::writeLogin(std::string_view handle, std::string_view name, std::string_view visitInfo,
                                  std::string_view, int level) {
  writeWel(handle, std::string(name) + "さんが入室。" + visitSummary(visitInfo), T::SYSTEM_COLOR, level);
}

void PerformerRoomLog::writeLogout(std::string_view handle, std::string_view name, std::string_view, int level) {
  writeWel(handle, std::string(name) + "さんが退出", T::SYSTEM_COLOR, level);
}

// Labels run A to Z for 1-26 and then use two letters: 27 is AA, 28 is AB, 53 is BA and 312 is KZ.
// Numbers outside 1-312 give an empty label.
std::string PerformerRoomLog::peeperLabel(std::int64_t n) {
  if (n < 1 || n > 312) return "";
  const auto letter = [](std::int64_t i) { return std::string(1, static_cast<char>('A' + i)); };
  if (n <= 26) return letter(n - 1);
  const std::int64_t k = (n - 27) / 26, j = (n - 27) % 26;
  return letter(k) + letter(j);
}

void PerformerRoomLog::whisper(std::string_view senderKey, std::string_view handle, std::string_view text,
                               std::string_view color, const Value& memberIsPeep) {
  const std::string key(senderKey);
  if (memberIsPeep[key].asBool(false)) {
    // For key "12_3" the code is "12"; a key without an underscore is its own code. If the code is
    // flagged too and the handle is not hers, the name is replaced by a label: "12_no" holding 28
    // shows のぞき会員様(AB).
    const std::string code = key.substr(0, key.find('_'));
    std::string shownHandle(handle);
    const std::string own = context_.ownHandle ? context_.ownHandle() : std::string();
    if (memberIsPeep[code].asBool(false) && handle != own)
      shownHandle = "のぞき会員様(" + peeperLabel(memberIsPeep[code + "_no"].asInt(0)) + ")";
    return writeWel(shownHandle, text, color, MessageLevel::ALL, false);
  }
  // The points in this text are only shown; no balance is changed here.
  writeWel(std::string(handle) + "(ナイショ話)", std::string(text) + "(100pts獲得)", color, MessageLevel::ALL, false);
}

void PerformerRoomLog::changeInputStatus(std::string_view handle, bool typing) {
  const std::string own = context_.ownHandle ? context_.ownHandle() : std::string();
  if (handle.empty() || handle == own) return;
  const auto before = typing_.size();
  if (typing)
    typing_.emplace_back(handle);
  else
    std::erase(typing_, std::string(handle));
  // writeWel calls this for each line it logs, so listeners are told only when the list really
  // changed.
  if (typing_.size() != before) typingLine();
}

void PerformerRoomLog::clearTyping() {
  typing_.clear();
  typingLine();
}

void PerformerRoomLog::typingLine() {
  std::string line;
  // Two handles A and B give "A、Bさんが入力中". An empty list reports an empty line, which lets the
  // listener clear its text.
  for (std::size_t i = 0; i < typing_.size(); ++i) line += (i ? "、" : "") + typing_[i];
  if (!line.empty()) line += "さんが入力中";
  if (outcomes_.typingChanged) outcomes_.typingChanged(line);
}

// Oldest first. applyHistory() reads back handle, text and level; it does not use lcode or the two
// sizes.
Value PerformerRoomLog::historyList() const {
  Value list = Value::array();
  for (const auto& e : history_)
    list.push(Value::object({{"text", Value(e.text)},
                             {"lcode", Value(0)},
                             {"handle", Value(e.handle)},
                             {"level", Value(e.level)},
                             {"size", Value(e.size)},
                             {"sizesp", Value(T::TEXT_SIZE)}}));
  return list;
}

void PerformerRoomLog::applyHistory(const Value& list) {
  const auto& items = list.items();
  // Skips the oldest entries of an overlong list. The rest go through writeWel, so its filters and
  // length limits hold for lines from other clients too.
  const std::size_t from = items.size() > T::HISTORY_MAX ? items.size() - T::HISTORY_MAX : 0;
  for (std::size_t i = from; i < items.size(); ++i)
    writeWel(items[i]["handle"].asString(), items[i]["text"].asString(), T::HISTORY_COLOR,
             static_cast<int>(items[i]["level"].asInt(MessageLevel::ALL)));
}

void PerformerRoomLog::clearDisplay() {
  // Empties only what is displayed; history_ and typing_ stay, so newcomers can still be given the
  // earlier lines.
  display_.clear();
  if (outcomes_.logChanged) outcomes_.logChanged(display_);
}

}  // namespace app::performer
