// The profile line editor on the shipped design: the invitation, saving with its trim
// rules and query, the answer's look for 2 s, and her password kept out of every line.

#include "app/view/performer/whisper_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "performer_view_fixture.h"
#include "runtime/core/debug_output.h"
#include "runtime/text/form_coding.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::performer::WhisperAction;

// A text unlikely to occur by chance, so finding it in a debug line means that the password was
// written there.
constexpr const char* kPassword = "s3cr3t-pw";

// Collects every debug line written during a test and searches them all for the password at the
// end, so each test here checks that rule as well as its own.
struct WhisperActionTest : PerformerViewFixture {
  testing_support::FakeHttpClient http{loop};
  app::DeploymentSettings settings;
  std::unique_ptr<WhisperAction> editor;
  std::vector<std::string> lines;
  rt::DebugSink before;

  void SetUp() override {
    PerformerViewFixture::SetUp();
    // Set before the editor is created, so that lines from its creation are collected too. The
    // former sink is kept for TearDown.
    before = rt::setDebugSink([this](std::string_view line) { lines.emplace_back(line); });
    editor = WhisperAction::create(host, http, settings);
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    // The editor goes first, while its last lines are still collected. Then the sink is put back,
    // because the lambda holds this object and must not be called once the test is gone.
    editor.reset();
    rt::setDebugSink(before);
    for (const auto& line : lines) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }
  rt::display::Element& part(const std::string& path) { return el(editor->editor(), path); }
  rt::display::TextField& field() { return *editor->editor().find<rt::display::TextField>("whisper_mc.whisper_tx"); }
  // Replaces the whole text of the field instead of adding to it.
  void type(const std::string& text) { field().setText(text); }
  // The query of the last request, decoded.
  rt::text::FormFields lastQuery() {
    const auto& url = http.sent().back().request.url;
    auto fields = rt::text::decodeForm(url.substr(url.find('?') + 1));
    EXPECT_TRUE(fields);
    // A query that cannot be decoded gives an empty list, so the caller's check of the size stops
    // the test before a field is read.
    return fields ? *fields : rt::text::FormFields{};
  }
};

TEST_F(WhisperActionTest, AnEmptyLineInvitesHerToType) {
  editor->init(101, "hana", kPassword, "");
  EXPECT_TRUE(editor->editor().shown());
  EXPECT_TRUE(part("whisper_info_mc").shown());
  EXPECT_EQ(part("whisper_info_mc").currentFrame(), WhisperAction::LOOK_INVITE);
  // The tap takes the invitation away and puts the focus in the field, so she can type without a
  // second tap.
  tap(editor->editor(), "whisper_info_mc");
  EXPECT_FALSE(part("whisper_info_mc").shown());
  EXPECT_EQ(stage.focus(), &field());
}

TEST_F(WhisperActionTest, HerLineShowsInTheField) {
  editor->init(101, "hana", kPassword, "よろしくね");
  EXPECT_FALSE(part("whisper_info_mc").shown());
  EXPECT_TRUE(field().shown());
  EXPECT_EQ(field().text(), "よろしくね");
}

TEST_F(WhisperActionTest, WhatIsSentAfterTrimming) {
  // Each pair is what she types and what must be sent; nullptr means that nothing is. Line ends
  // and the wide space U+3000 are trimmed like plain spaces, but spaces inside the line stay.
  const std::pair<const char*, const char*> cases[] = {{"   ", nullptr},
                                                       {"\n\r\n", nullptr},
                                                       {" \u3000", nullptr},
                                                       {"\n  a&b=c\n", "a&b=c"},
                                                       {"\u3000こんにちは 100%", "こんにちは 100%"}};
  editor->init(101, "hana", kPassword, "x");
  for (const auto& [typed, sent] : cases) {
    const auto count = http.sent().size();
    type(typed);
    tap(editor->editor(), "whisper_bt");
    EXPECT_EQ(part("whisper_bt").currentFrame(), 1);
    // A line that is empty after trimming sends no request and leaves the field open for typing.
    if (!sent) {
      EXPECT_EQ(http.sent().size(), count) << typed;
      EXPECT_TRUE(field().shown()) << typed;
      continue;
    }
    ASSERT_EQ(http.sent().size(), count + 1) << typed;
    const auto query = lastQuery();
    // The size is asserted first because the fields are then read by position. The value of d is
    // left open.
    ASSERT_EQ(query.size(), 4u);
    EXPECT_EQ(query[0].name, "id");
    EXPECT_EQ(query[0].value, "hana");
    EXPECT_EQ(query[1].name, "pass");
    EXPECT_EQ(query[1].value, kPassword);
    EXPECT_EQ(query[2].name, "character");
    EXPECT_EQ(query[2].value, sent);
    EXPECT_EQ(query[3].name, "d");
    EXPECT_EQ(http.sent().back().request.url.rfind("https://127.0.0.1:8443/account/performer/profile_utf8.save?", 0),
              0u);
    // While the answer is awaited the field is hidden.
    EXPECT_FALSE(part("whisper_mc").shown());
    // The answer and its full display time are played through, so that the field is back before
    // the next case types.
    http.answer(http.sent().back().id, 200, "true");
    loop.advance(WhisperAction::DISPLAY_MS);
  }
}

TEST_F(WhisperActionTest, TheAnswerShowsForTwoSecondsThenTheFieldAgain) {
  struct Case {
    const char* name;
    // An empty body and a failed request are different cases, which a plain string could not tell
    // apart.
    std::optional<std::string> body;  // none: the request failed
    int look;
  };
  const Case cases[] = {{"saved", "true", WhisperAction::LOOK_SAVED},
                        {"refused", "false", WhisperAction::LOOK_NOT_SAVED},
                        {"empty answer", "", WhisperAction::LOOK_NOT_SAVED},
                        {"no answer", std::nullopt, WhisperAction::LOOK_NOT_SAVED}};
  // Opens with the invitation showing. It shares its element with the answers, and the frame tells
  // which of them is seen.
  editor->init(101, "hana", kPassword, "");
  for (const auto& c : cases) {
    type("今日は21時から");
    tap(editor->editor(), "whisper_bt");
    const auto id = http.sent().back().id;
    if (c.body)
      http.answer(id, 200, *c.body);
    else
      http.answer(id, rt::makeError("connection refused"));
    loop.runPending();
    EXPECT_TRUE(part("whisper_info_mc").shown()) << c.name;
    EXPECT_EQ(part("whisper_info_mc").currentFrame(), c.look) << c.name;
    EXPECT_FALSE(part("whisper_mc").shown()) << c.name;
    // Stops one millisecond before the end, so that the step after it pins the moment of the
    // change.
    loop.advance(WhisperAction::DISPLAY_MS - 1);
    EXPECT_TRUE(part("whisper_info_mc").shown()) << c.name;
    loop.advance(1);
    EXPECT_FALSE(part("whisper_info_mc").shown()) << c.name;
    EXPECT_TRUE(part("whisper_mc").shown()) << c.name;
    // The text stays as typed, also after a refusal or a failed request, so she can send it again.
    EXPECT_EQ(field().text(), "今日は21時から") << c.name;
  }
}

TEST_F(WhisperActionTest, HiddenForTheRestOfTheStayOnceMembersCome) {
  editor->init(101, "hana", kPassword, "x");
  type("また来てね");
  tap(editor->editor(), "whisper_bt");
  // Hidden while the save is still unanswered. Neither the late answer nor the end of its display
  // time may bring the editor back.
  editor->hide();
  http.answer(http.sent().back().id, 200, "true");
  loop.advance(WhisperAction::DISPLAY_MS);
  EXPECT_FALSE(editor->editor().shown());
}

}  // namespace
