#pragma once
// What the member writes into the room and how every line reaches his chat log: the
// preparation of typed text (line breaks, leading ideographic spaces, escaping, the first
// address as a link, forbidden words, the 50-character limit), the three sends of a
// public line (shared-object "write", connection "write", shared-object "writeSup"),
// whispers, fixed phrases, stamps, peeping requests and typing notices; the line writer
// every incoming and system line passes through; the room history on entry; blocked
// handles. The log (at most 40 entries) is drawn by the screen after each change.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "app/room/log_filter.h"
#include "app/room/room_session.h"
#include "runtime/net/rtmp/client_object.h"

namespace app {

class MemberChatInput {
 public:
  static constexpr const char* OWN_COLOR = "#009F9F";
  static constexpr const char* SYSTEM_COLOR = "#dd4444";
  static constexpr const char* HISTORY_COLOR = "#B0C4DE";
  static constexpr const char* SYSTEM_HANDLE = "SYSTEM";
  static constexpr int TEXT_SIZE = 14;
  static constexpr int SUP_SIZE = 16;
  static constexpr std::size_t MAX_TEXT = 50;   // UTF-16 units after escaping and link markup
  static constexpr std::size_t HISTORY_LINES = 50;

  struct Outcomes {
    // Whether the member's chat screen (or the performer's) is current: lines wait for none.
    std::function<bool()> screenShown;
    // The log to draw, blocked handles removed.
    std::function<void(const ChatLog&)> logChanged;
  };

  MemberChatInput(const RoomSession& session, LogFilter& filter, Outcomes outcomes)
      : session_(session), filter_(filter), outcomes_(std::move(outcomes)) {}

  // Each returns whether the input field is cleared.
  bool speak(std::string_view typed);
  bool whisperSpeak(std::string_view typed);
  bool quickPeepSpeak(std::string_view text);
  void quickSpeak(std::string_view phrase);
  void sendStamp(std::string_view stampId);
  void sendInputStatus(bool typing);

  // Whether the line went into the log (a hidden line or a screen not shown takes none).
  bool writeWel(std::string_view handle, std::string_view text, std::string_view color, int level, int size);
  void writeSystem(std::string_view text);
  // Blocks a handle for this stay and says so in the log.
  void blockHandle(std::string_view handle);

  // At registration: an empty log, counted afresh.
  void clearLog() {
    log_.clear();
    written_ = {};
  }
  // Lines the writer took into the log this stay (kept or since scrolled off), and how many
  // of them were the room's public lines ("writeSup").
  struct Written {
    std::size_t lines = 0;
    std::size_t publicLines = 0;
  };
  Written written() const { return written_; }
  void setIllegalWords(std::vector<std::string> words) { illegalWords_ = std::move(words); }
  const ChatLog& log() const { return log_; }

  // The lines that arrive on the connection ("write", "whisper") and on the room's shared
  // object ("write", "writeSup", "writeLogin", "writeLogout", "getDia", "getLogHistory").
  void installConnectionCallbacks(rt::rtmp::ClientObject& client);
  void installRoomCallbacks(rt::rtmp::ClientObject& client);

 private:
  struct Prepared {
    std::string text;
    bool stop = false;
    bool clear = false;
    bool nothingLeft = false;
  };
  // Steps 1-5 of the preparation; `limit` adds the length check.
  Prepared prepare(std::string_view typed, bool limit);
  void sendPublic(const std::string& text);
  void redraw();
  void history(const rt::rtmp::Arguments& args);

  const RoomSession& session_;
  LogFilter& filter_;
  Outcomes outcomes_;
  ChatLog log_;
  Written written_;
  std::vector<std::string> illegalWords_;
};

}  // namespace app
