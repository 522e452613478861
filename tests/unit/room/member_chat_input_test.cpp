// What the member writes and how lines reach his log, on the fake room.

#include "app/chat/chat_line_markup.h"
#include "app/resource/message_level.h"
#include "app/resource/message_resources.h"
#include "app/room/log_filter.h"
#include "runtime/core/debug_output.h"
#include "tests/unit/room/room_fixture.h"

namespace room_test {
namespace {

using app::MessageLevel;
using app::MessageResources;

// Each test starts inside the room with the traffic of entering already cleared, so whatever is
// recorded afterwards comes from the test itself. The view's log is not cleared: it still holds
// the free-minutes line at index 0, and lines written by a test start at index 1.
class ChatTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(enterRoom());
    fakeRoom_.roomMessages.clear();
    fakeRoom_.calls.clear();
  }
  // The messages and calls of one sent line, in order, as "so:name" and "nc:name".
  std::vector<std::string> sends() const {
    std::vector<std::string> out;
    for (const auto& m : fakeRoom_.roomMessages) out.push_back("so:" + m.name);
    for (const auto& c : fakeRoom_.calls) out.push_back("nc:" + c.name);
    return out;
  }
};

TEST_F(ChatTest, ALineGoesOutThreeWays) {
  // The escaped bytes are the ideographic space U+3000 in UTF-8. It and the line breaks around the
  // text are trimmed, so only the greeting goes out. Sending is finished by running the loop, and
  // the checks must come after that.
  EXPECT_TRUE(room_->speak("\xE3\x80\x80\nこんばんは\n"));
  loop_.runPending();
  const auto line = rt::rtmp::args("たろう", "こんばんは", "#009F9F", MessageLevel::ALL);
  EXPECT_EQ(fakeRoom_.messagesNamed("write"), std::vector<Arguments>{line});
  EXPECT_EQ(fakeRoom_.callsNamed("write"), std::vector<Arguments>{line});
  EXPECT_EQ(fakeRoom_.messagesNamed("writeSup"),
            std::vector<Arguments>{rt::rtmp::args("たろう", "こんばんは", "#009F9F", MessageLevel::ALL, 16)});
  // Its own line is shown when the room sends the "writeSup" back.
  EXPECT_EQ(view_.texts().back(), "こんばんは");
}

// One typed text and its outcome. The cleared flag is what speak() returns, which tells whether
// the input field may be emptied; it is also true for texts that are dropped without sending
// anything.
struct PrepareCase {
  const char* name;
  std::string typed;
  bool cleared;
  std::optional<std::string> sent;     // the text that went out, if any
  std::string_view systemLine;         // written instead, if any
};
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }
class Prepare : public ChatTest, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(Prepare, ChecksAndMarksUpTypedText) {
  const auto& c = GetParam();
  // Taken before speaking, so that a refusal can be shown to add exactly one line, written under
  // the handle "SYSTEM".
  const std::size_t before = view_.log.size();
  EXPECT_EQ(room_->speak(c.typed), c.cleared);
  loop_.runPending();
  const auto sent = fakeRoom_.callsNamed("write");
  if (c.sent) {
    // Argument 0 is the handle and argument 1 the text, in the order that ALineGoesOutThreeWays
    // checks.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1].asString(), *c.sent);
  } else {
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(fakeRoom_.roomMessages.empty());
  }
  if (!c.systemLine.empty()) {
    ASSERT_EQ(view_.log.size(), before + 1);
    EXPECT_EQ(view_.log.back().text, c.systemLine);
    EXPECT_EQ(view_.log.back().handle, "SYSTEM");
  }
}

// The limit is 50 characters, counted after escaping. The 47 letters and "<" are 48 typed
// characters, but "<" becomes "&lt;", which makes 51 and is refused. Fifty Japanese characters
// pass although they take 150 bytes, so bytes must not be counted. A refused text returns false
// and stays in the field, while line breaks alone return true and send nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, Prepare,
    ::testing::Values(
        PrepareCase{"onlyLineBreaks", "\r\n\n", true, std::nullopt, ""},
        PrepareCase{"angleBrackets", "a<b>c", true, "a&lt;b&gt;c", ""},
        PrepareCase{"innerBreaksRemoved", "a\nb\rc", true, "abc", ""},
        PrepareCase{"escapedPastTheLimit", std::string(47, 'x') + "<", false, std::nullopt,
                    MessageResources::MSG_TEXT_TOO_LONG},
        PrepareCase{"fiftyJapaneseCharacters", [] {
                      std::string s;
                      for (int i = 0; i < 50; ++i) s += "あ";
                      return s;
                    }(),
                    true, [] {
                      std::string s;
                      for (int i = 0; i < 50; ++i) s += "あ";
                      return s;
                    }(),
                    ""},
        // The limit counts the link markup.
        PrepareCase{"linkPastTheLimit", "see http://x/z", false, std::nullopt, MessageResources::MSG_TEXT_TOO_LONG}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTest, AForbiddenWordIsRefusedAndClearsTheField) {
  // The word list comes from the gateway, so it has to be answered before the line is spoken. The
  // word is found in the middle of the sentence, not only as a whole line. Unlike a text that is
  // too long, a forbidden one returns true.
  ASSERT_TRUE(answerGateway("getIllegalWord", Value::array({Value("だめ")})));
  EXPECT_TRUE(room_->speak("それはだめです"));
  loop_.runPending();
  EXPECT_TRUE(fakeRoom_.roomMessages.empty());
  EXPECT_TRUE(fakeRoom_.calls.empty());
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_TEXT_ILLEGAL);
  // A fixed phrase goes out unchecked.
  room_->quickSpeak("だめだめ");
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.callsNamed("write").size(), 1u);
}

TEST_F(ChatTest, WhispersAndPeepingRequestsGoToThePerformer) {
  EXPECT_TRUE(room_->whisperSpeak("ないしょ"));
  // The 60 letters alone exceed the limit that speak() keeps, yet the request goes out whole and
  // with its link marked up, so that limit does not apply to peeping requests. An empty request
  // returns false, where speak() returns true for the same input.
  const std::string longRequest = std::string(60, 'r') + " http://x/z and";
  EXPECT_TRUE(room_->quickPeepSpeak(longRequest));
  EXPECT_FALSE(room_->quickPeepSpeak("\n"));
  loop_.runPending();
  // Both go out as "whisper" calls addressed to the performer and differ in the handle: the
  // whisper adds a suffix to the member's name, the request uses the plain name.
  EXPECT_EQ(fakeRoom_.callsNamed("whisper"),
            (std::vector<Arguments>{rt::rtmp::args("たろう(非公開)", "ないしょ", "#009F9F", kPerformer),
                                    rt::rtmp::args("たろう",
                                                   std::string(60, 'r') +
                                                       " <u><font color=\"#0000ff\"><a href=\"http://x/z\" "
                                                       "target=\"_blank\">http://x/z</a></font></u> and",
                                                   "#009F9F", kPerformer)}));
}

TEST_F(ChatTest, TypingNoticesGoOutUnlessPeeping) {
  room_->sendInputStatus(true);
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.messagesNamed("changeInputStatus"),
            std::vector<Arguments>{rt::rtmp::args("たろう", true, MessageLevel::NO_HANDLE)});
  // The room record and the argument of enterRoom both have to say peeping for the second stay.
  // Entering again sends messages of its own, so they are cleared before the notice is tried.
  fakeRoom_.record.set("isPeepingLogin", Value(true));
  ASSERT_NO_FATAL_FAILURE(enterRoom(true));
  fakeRoom_.roomMessages.clear();
  room_->sendInputStatus(true);
  loop_.runPending();
  EXPECT_TRUE(fakeRoom_.messagesNamed("changeInputStatus").empty());
}

// Nine events leave six lines after the free-minutes line. The hidden line is dropped, and so is a
// plain "write" from "B", though the same message from the office handle is shown. The invitation
// is reworded, and entering and leaving are turned into sentences. The entry of 2001 is the
// member's own and is not shown, while the diamond notice for 2001 is.
TEST_F(ChatTest, TheLineWriterFiltersAndRewritesIncomingLines) {
  serverCalls("whisper", rt::rtmp::args("はな", "ありがとう", "#FF0066"));
  serverCalls("write", rt::rtmp::args("A", "ひみつ", "#111111", MessageLevel::HIDDEN));
  roomSends("writeSup", rt::rtmp::args("はな", "たろうさんから2ショットのお誘い", "#FF0066", 0, 16));
  roomSends("write", rt::rtmp::args("B", "接続で届く行", "#111111", 0));
  roomSends("write", rt::rtmp::args("事務局", "お知らせです", "#dd4444", 0));
  roomSends("writeLogin", rt::rtmp::args("SYSTEM", 2002, "じろう", "初ログイン", "#dd4444", 0));
  roomSends("writeLogin", rt::rtmp::args("SYSTEM", 2001, "たろう", "初ログイン", "#dd4444", 0));
  roomSends("writeLogout", rt::rtmp::args("SYSTEM", 2002, "じろう", "#dd4444", 0));
  roomSends("getDia", rt::rtmp::args(2001));
  EXPECT_EQ(view_.texts(), (std::vector<std::string>{"残り 5 分無料", "ありがとう", "2SHOTのお誘い", "お知らせです",
                                                     "じろう さんが入室されました", "じろう さんが退室されました",
                                                     std::string(MessageResources::MSG_GOT_DIAMOND)}));
  // The incoming whisper gets the same suffix on its handle as an outgoing one.
  EXPECT_EQ(view_.log[1].handle, "はな(非公開)");
}

TEST_F(ChatTest, AnOverLongLineOrHandleIsKeptOnlyAsFarAsTheListShowsItAndSaysSo) {
  std::vector<std::string> debug;
  rt::setDebugSink([&](std::string_view line) { debug.emplace_back(line); });
  // The two Japanese characters take 3 bytes each, so the size is 6 + 1048576 = 1048582 bytes, the
  // number in the debug line below. The second debug line counts the 6 bytes of the short text
  // beside the 5000 of the handle.
  const std::string huge = "長い" + std::string(1u << 20, 'x');
  roomSends("writeSup", rt::rtmp::args("E", huge, "#111111", 0, 16));
  roomSends("writeSup", rt::rtmp::args(std::string(5000, 'h'), "短い", "#111111", 0, 16));
  roomSends("writeSup", rt::rtmp::args("F", "ふつう", "#111111", 0, 16));
  // The sink refers to a local vector, so it is removed before the first ASSERT, which could leave
  // the test early.
  rt::setDebugSink(nullptr);
  ASSERT_EQ(view_.log.size(), 4u);
  EXPECT_EQ(view_.log[1].text, huge.substr(0, app::ChatLineMarkup::kMaxTextBytes));
  EXPECT_EQ(view_.log[2].handle.size(), app::ChatLineMarkup::kMaxHandleBytes);
  EXPECT_EQ(view_.log[3].text, "ふつう");
  EXPECT_EQ(debug, (std::vector<std::string>{"chat line cut: 1048582 bytes of text, 1 of handle",
                                             "chat line cut: 6 bytes of text, 5000 of handle"}));
}

TEST_F(ChatTest, TheStayEndsWithTheLinesWrittenCountedBeyondTheFortyKept) {
  // The log keeps 40 lines, but the counters run on: 1 free-minutes line + 100 public lines + 1
  // entry = 102 written, 100 of them public. The hidden line counts in neither number.
  for (int i = 0; i < 100; ++i) roomSends("writeSup", rt::rtmp::args("C", "行 " + std::to_string(i), "#111111", 0, 16));
  roomSends("writeSup", rt::rtmp::args("C", "見えない", "#111111", MessageLevel::HIDDEN, 16));
  roomSends("writeLogin", rt::rtmp::args("SYSTEM", 2002, "じろう", "初ログイン", "#dd4444", 0));
  EXPECT_EQ(room_->chatLog().size(), 40u);
  std::vector<std::string> debug;
  // Keeps only the summaries written at the end of a stay, so other debug output cannot disturb
  // the exact comparison below.
  rt::setDebugSink([&](std::string_view line) {
    if (line.find("at stay end") != std::string_view::npos) debug.emplace_back(line);
  });
  room_->stopView();
  loop_.runPending();
  rt::setDebugSink(nullptr);
  // The free-minutes line, the hundred public lines and the entry; not the hidden one.
  EXPECT_EQ(debug, (std::vector<std::string>{
                       "played stream at stay end: 0 pictures received, 0 decoded, 0 shown, 0 dropped, decoder queue "
                       "at most 0",
                       "chat log at stay end: 102 lines written, 100 of them the room's public lines"}));
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  EXPECT_EQ(room_->chat().written().lines, 1u) << "each stay counts afresh";
}

TEST_F(ChatTest, BlockedHandlesLeaveTheViewForThisStayOnly) {
  roomSends("writeSup", rt::rtmp::args("C", "やあ", "#111111", 0, 16));
  roomSends("writeSup", rt::rtmp::args("D", "どうも", "#111111", 0, 16));
  // Blocking takes the lines of "C" already shown out of the view and adds a notice that looks
  // like a logout. The handle is stored through the shared stores, where a separate LogFilter
  // finds it. The next entry empties that list, and the same filter object sees the change.
  room_->blockHandle("C");
  EXPECT_EQ(view_.texts(), (std::vector<std::string>{"残り 5 分無料", "どうも", "ログアウトしました。"}));
  app::LogFilter filter(stores_);
  EXPECT_EQ(filter.items(), std::vector<std::string>{"C"});
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  EXPECT_TRUE(filter.items().empty());
}

TEST_F(ChatTest, HistoryShowsTheLastFiftyEntriesAddressedToTheMember) {
  Value entries = Value::array();
  for (int i = 1; i <= 120; ++i)
    entries.push(Value::object({{"text", Value("line " + std::to_string(i))}, {"lcode", Value(0)},
                                {"handle", Value("はな")}, {"level", Value(0)}, {"size", Value(14)},
                                {"sizesp", Value(16)}}));
  roomSends("getLogHistory", rt::rtmp::args(entries, 2002));
  EXPECT_EQ(room_->chatLog().size(), 1u);  // the free-minutes line only
  const int changes = view_.logChanges;
  roomSends("getLogHistory", rt::rtmp::args(entries, 2001));
  EXPECT_EQ(view_.logChanges - changes, 50);
  const auto& log = room_->chatLog();
  ASSERT_EQ(log.size(), 40u);  // the log keeps 40 of the 50 written
  EXPECT_EQ(log.front().text, "line 81");
  EXPECT_EQ(log.back().text, "line 120");
  // The entries carry no colour of their own; the history lines get this one when they are
  // written.
  EXPECT_EQ(log.back().color, "#B0C4DE");
}

}  // namespace
}  // namespace room_test
