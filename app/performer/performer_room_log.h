#pragma once
// The performer's line writer: every chat, system, entry, exit, whisper and history line
// of her room goes through writeWel, which decides whether it shows, in which colour,
// whether it joins the history she hands to members who ask (at most 50 entries), and
// appends it to the display log (at most 40). It also keeps who is typing.
//
// Members' handles and texts stay text: the display log holds them as the writers of the
// room sent them, and the renderer shows every markup but its own links and stamps as it is.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "runtime/net/amf0/value.h"

namespace app::performer {

struct HistoryEntry {
  std::string text;
  std::string handle;
  int level = 0;
  int size = 0;
};

// What the writer needs to know of the stay at the time of a line.
struct RoomLogContext {
  std::function<bool()> screenShown;
  std::function<std::string()> ownHandle;
  std::function<bool()> twoShotRunning;
  std::function<bool()> chatting;  // the status indicator shows chatting (8)
  std::function<int()> fontSize;   // her chat font size
};

struct RoomLogOutcomes {
  std::function<void(const ChatLog&)> logChanged;
  std::function<void(const std::string&)> typingChanged;  // the line under the video
};

class PerformerRoomLog {
 public:
  PerformerRoomLog(RoomLogContext context, RoomLogOutcomes outcomes)
      : context_(std::move(context)), outcomes_(std::move(outcomes)) {}

  // The line writer (handle, text, colour, level). A line that is not `shared` (a whisper
  // to her) never joins the history other members are handed.
  void writeWel(std::string_view handle, std::string_view text, std::string_view color, int level, bool shared = true);
  void writeSystem(std::string_view text);
  // Entry and exit lines of the room's shared object.
  void writeLogin(std::string_view handle, std::string_view name, std::string_view visitInfo, std::string_view color,
                  int level);
  void writeLogout(std::string_view handle, std::string_view name, std::string_view color, int level);
  // A whisper from `senderKey`; `memberIsPeep` is the room's slot of that name.
  void whisper(std::string_view senderKey, std::string_view handle, std::string_view text, std::string_view color,
               const rt::amf0::Value& memberIsPeep);

  // The typing list ("changeInputStatus"); her own handle is ignored.
  void changeInputStatus(std::string_view handle, bool typing);
  void clearTyping();

  // The history she answers "sendLogHistory" with, as the wire's list.
  rt::amf0::Value historyList() const;
  // "getLogHistory" addressed to her: the last 50 entries written as lines.
  void applyHistory(const rt::amf0::Value& list);
  void clearHistory() { history_.clear(); }

  // Empties the display log (start of work, breaks).
  void clearDisplay();
  const ChatLog& display() const { return display_; }
  const std::vector<HistoryEntry>& history() const { return history_; }
  const std::vector<std::string>& typing() const { return typing_; }

  // The visit summary of an entry line: "初ログイン", or "前回" + ten characters, then the purchase mark.
  static std::string visitSummary(std::string_view visitInfo);
  // The label of the peeper with running number `n` (1-312), "" outside.
  static std::string peeperLabel(std::int64_t n);

 private:
  void typingLine();

  RoomLogContext context_;
  RoomLogOutcomes outcomes_;
  ChatLog display_;
  std::vector<HistoryEntry> history_;
  std::vector<std::string> typing_;
};

}  // namespace app::performer
