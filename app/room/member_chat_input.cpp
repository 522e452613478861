/*
 * Carries chat text both ways between the member and the room. Typed text runs through one
 * preparation step and then goes out as a public line or a whisper. Incoming callbacks, system
 * notices and the entry history all end in writeWel, which decides whether a line is taken,
 * shortens and rewords it, appends it to the log and triggers a redraw. The log itself keeps the
 * lines of blocked handles; they are left out at each redraw.
 */
#include "app/room/member_chat_input.h"

#include "app/chat/chat_line_markup.h"
#include "app/chat/string_util.h"
#include "app/resource/message_level.h"
#include "app/resource/message_resources.h"
#include "runtime/core/debug_output.h"

namespace app {

namespace {

using rt::rtmp::Arguments;

// A missing or non-string argument reads as an empty text. The fallback is static so that the
// returned reference stays valid after the call.
const std::string& arg(const Arguments& a, std::size_t i) {
  static const std::string none;
  return i < a.size() && a[i].isString() ? a[i].text() : none;
}
int level(const Arguments& a, std::size_t i) {
  return i < a.size() ? static_cast<int>(a[i].asInt(MessageLevel::ALL)) : MessageLevel::ALL;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

// Stops at the first step that settles the outcome; the fields returned are text, stop, clear and
// nothingLeft. Emptiness is tested before escaping, on what trimming and the removal of line
// breaks have left. The word check and the length limit then work on the escaped text with its
// link markup, which is also the text that is sent.
MemberChatInput::Prepared MemberChatInput::prepare(std::string_view typed, bool limit) {
  std::string text = StringUtil::trim(typed);
  text = StringUtil::replace("\n", "", text);
  text = StringUtil::replace("\r", "", text);
  text = StringUtil::trimZ(text);
  if (text.empty()) return {"", true, true, true};
  text = StringUtil::escape(text);
  text = StringUtil::encodeTags(text);
  if (!StringUtil::checkIllegalWord(text, illegalWords_)) {
    writeSystem(MessageResources::MSG_TEXT_ILLEGAL);
    return {"", true, true};
  }
  // Exactly 50 units pass; 51 are refused. Here clear is false, so the member keeps his text and
  // can shorten it, whereas a forbidden word empties the field.
  if (limit && StringUtil::characterCount(text) > MAX_TEXT) {
    writeSystem(MessageResources::MSG_TEXT_TOO_LONG);
    return {"", true, false};
  }
  return {text, false, true};
}

void MemberChatInput::sendPublic(const std::string& text) {
  const auto& h = session_.handle;
  session_.send("write", rt::rtmp::args(h, text, OWN_COLOR, MessageLevel::ALL));
  session_.call("write", rt::rtmp::args(h, text, OWN_COLOR, MessageLevel::ALL));
  session_.send("writeSup", rt::rtmp::args(h, text, OWN_COLOR, MessageLevel::ALL, SUP_SIZE));
}

bool MemberChatInput::speak(std::string_view typed) {
  const auto prepared = prepare(typed, true);
  if (prepared.stop) return prepared.clear;
  sendPublic(prepared.text);
  return true;
}

bool MemberChatInput::whisperSpeak(std::string_view typed) {
  const auto prepared = prepare(typed, true);
  if (prepared.stop) return prepared.clear;
  session_.call("whisper", rt::rtmp::args(session_.handle + "(非公開)", prepared.text, OWN_COLOR, session_.performerCode));
  return true;
}

// Prepared without the length limit, so a long request is not refused for its size.
bool MemberChatInput::quickPeepSpeak(std::string_view text) {
  const auto prepared = prepare(text, false);
  // With nothing left the field keeps what it had; a forbidden word clears it.
  if (prepared.stop) return prepared.clear && !prepared.nothingLeft;
  session_.call("whisper", rt::rtmp::args(session_.handle, prepared.text, OWN_COLOR, session_.performerCode));
  return true;
}

void MemberChatInput::quickSpeak(std::string_view phrase) { sendPublic(std::string(phrase)); }

void MemberChatInput::sendStamp(std::string_view stampId) { sendPublic("*stamp*" + std::string(stampId)); }

void MemberChatInput::sendInputStatus(bool typing) {
  // A member logged in as a peeper sends no typing notices; joining the party clears this flag and
  // they begin.
  if (session_.peepingLogin) return;
  session_.send("changeInputStatus", rt::rtmp::args(session_.handle, typing, MessageLevel::NO_HANDLE));
}

bool MemberChatInput::writeWel(std::string_view handle, std::string_view text, std::string_view color, int lineLevel,
                               int size) {
  // A hidden line is taken only when it bears the peeping marker or a handle marked as private.
  // The whisper callback adds that mark to the handle itself, so its lines pass. The test must
  // come before the marker is reworded below.
  if (lineLevel == MessageLevel::HIDDEN && !contains(text, "*のぞき*から") && !contains(handle, "非公開")) return false;
  // Without a screenShown function the screen counts as shown.
  if (outcomes_.screenShown && !outcomes_.screenShown()) return false;
  // Lines come from any room client: the log keeps no more of a line than the comment
  // list can show, so forty lines of megabytes never sit in memory or get rewritten.
  const std::string_view keptText = ChatLineMarkup::cutUtf8(text, ChatLineMarkup::kMaxTextBytes);
  const std::string_view keptHandle = ChatLineMarkup::cutUtf8(handle, ChatLineMarkup::kMaxHandleBytes);
  if (keptText.size() != text.size() || keptHandle.size() != handle.size())
    rt::debugOut("chat line cut: " + std::to_string(text.size()) + " bytes of text, " + std::to_string(handle.size()) +
                 " of handle");
  handle = keptHandle;
  text = keptText;
  std::string shown = StringUtil::replace("2ショット", "2SHOT", text);
  shown = StringUtil::replace("*のぞき*から", "のぞき会員様から", shown);
  // For a member with handle "abc", "abcさんから" is cut out of the line. With an empty handle the
  // search text would be just "さんから", which would strip the sender's ending from other people's
  // lines, hence the guard.
  if (!session_.handle.empty()) shown = StringUtil::replace(session_.handle + "さんから", "", shown);
  StringUtil::write(handle, shown, color, lineLevel, log_, size);
  ++written_.lines;
  redraw();
  return true;
}

void MemberChatInput::writeSystem(std::string_view text) {
  writeWel(SYSTEM_HANDLE, text, SYSTEM_COLOR, MessageLevel::ALL, TEXT_SIZE);
}

// The handle is stored before the notice is written, because the notice's redraw is what takes the
// blocked lines off the screen.
void MemberChatInput::blockHandle(std::string_view handle) {
  filter_.addFilterItems(handle);
  writeSystem(MessageResources::MSG_BLOCKED);
}

void MemberChatInput::redraw() {
  if (outcomes_.logChanged) outcomes_.logChanged(filter_.execute(log_));
}

void MemberChatInput::installConnectionCallbacks(rt::rtmp::ClientObject& client) {
  client.on("write", [this](const Arguments& a) { writeWel(arg(a, 0), arg(a, 1), arg(a, 2), level(a, 3), TEXT_SIZE); });
  client.on("whisper", [this](const Arguments& a) {
    writeWel(arg(a, 0) + "(非公開)", arg(a, 1), arg(a, 2), MessageLevel::HIDDEN, TEXT_SIZE);
  });
}

void MemberChatInput::installRoomCallbacks(rt::rtmp::ClientObject& client) {
  client.on("write", [this](const Arguments& a) {
    // Other speakers' lines come by the connection; here only the service's own voices.
    const std::string& handle = arg(a, 0);
    if (contains(handle, "SYSTEM") || handle == "事務局" || handle == "管理者" || contains(handle, "エージェント"))
      writeWel(handle, arg(a, 1), arg(a, 2), level(a, 3), TEXT_SIZE);
  });
  client.on("writeSup", [this](const Arguments& a) {
    const int size = a.size() > 4 ? static_cast<int>(a[4].asInt(SUP_SIZE)) : SUP_SIZE;
    // Only lines the writer took are counted, so a line dropped while another screen is current
    // raises neither counter.
    if (writeWel(arg(a, 0), arg(a, 1), arg(a, 2), level(a, 3), size)) ++written_.publicLines;
  });
  client.on("writeLogin", [this](const Arguments& a) {
    // The member's own arrival is not announced to him.
    if (a.size() > 1 && a[1].asInt(-1) == session_.code) return;
    writeWel(arg(a, 0), arg(a, 2) + std::string(MessageResources::MSG_SOMEONE_LOGIN), arg(a, 4), level(a, 5), TEXT_SIZE);
  });
  client.on("writeLogout", [this](const Arguments& a) {
    writeWel(arg(a, 0), arg(a, 2) + std::string(MessageResources::MSG_SOMEONE_LOGOUT), arg(a, 3), level(a, 4), TEXT_SIZE);
  });
  client.on("getDia", [this](const Arguments& a) {
    if (!a.empty() && a[0].asInt(-1) == session_.code) writeSystem(MessageResources::MSG_GOT_DIAMOND);
  });
  client.on("getLogHistory", [this](const Arguments& a) { history(a); });
}

// The answer goes through the room, so its second value is compared with the member's code and
// histories asked for by others are ignored. Only the newest 50 entries are written: with 60, the
// loop starts at index 10 and keeps their order.
void MemberChatInput::history(const Arguments& a) {
  if (a.size() < 2 || a[1].asInt(-1) != session_.code || !a[0].isArray()) return;
  const auto& entries = a[0].items();
  const std::size_t from = entries.size() > HISTORY_LINES ? entries.size() - HISTORY_LINES : 0;
  for (std::size_t i = from; i < entries.size(); ++i) {
    const auto& e = entries[i];
    writeWel(e["handle"].asString(), e["text"].asString(), HISTORY_COLOR,
             static_cast<int>(e["level"].asInt(MessageLevel::ALL)), TEXT_SIZE);
  }
}

}  // namespace app
