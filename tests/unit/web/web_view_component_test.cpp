// WebViewComponent over the fake platform view: where it starts, how hiding moves it, how
// callbacks answer the view's events, and the construction error without a web view.

#include "app/utils/web_view_component.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_web_view.h"

namespace {

using app::WebViewComponent;
using testing_support::FakeWebView;
using testing_support::FakeWebViewFactory;

// Runs a WebViewComponent against a fake platform view, so each test can play both sides: it calls
// the component as a caller would, then raises page events on the fake and checks the answers. The
// stage, the factory and its views share one virtual loop, and a requested load takes effect only
// when a test runs that loop. Debug output is diverted into a list for the length of each test.
class WebViewComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = rt::setDebugSink([this](std::string_view l) { debug_.emplace_back(l); });
  }
  // The sink installed in SetUp captures this, so it must be taken out before the fixture is
  // destroyed; otherwise later debug output would write into a dead list.
  void TearDown() override { rt::setDebugSink(std::move(previous_)); }

  // The error is read only when creation failed, because the streamed message is evaluated only on
  // failure. The test then gets null.
  std::unique_ptr<WebViewComponent> make() {
    auto made = WebViewComponent::create(factory_, stage_);
    EXPECT_TRUE(made) << made.error().describe();
    return made ? std::move(*made) : nullptr;
  }
  // Valid only after make(), which causes the factory to create view 0.
  FakeWebView& view() { return *factory_.view(0); }

  // Declared first because the stage and factory are built from it, and members are initialised in
  // declaration order.
  rt::VirtualLoop loop_;
  rt::display::Stage stage_{loop_, 1080, 1920};
  FakeWebViewFactory factory_{loop_};
  std::vector<std::string> debug_;
  rt::DebugSink previous_;
};

TEST_F(WebViewComponentTest, StartsHiddenOverTheWholeStageWithTheOptionsAndLogsItsAgent) {
  auto web = make();
  ASSERT_TRUE(web);
  EXPECT_FALSE(web->isVisible());
  // Hidden means moved right by 4096, past the 1080-wide stage; y and size stay as they are.
  EXPECT_EQ(view().viewport(), (rt::display::Rect{4096, 0, 1080, 1920}));
  EXPECT_TRUE(view().options.preferWebKit);
  EXPECT_TRUE(view().options.inlineMediaPlayback);
  EXPECT_FALSE(view().options.keyboardNeedsUserAction);
  ASSERT_FALSE(debug_.empty());
  EXPECT_EQ(debug_.back(), "[LOG]\tAGENT: FakeWebView/1.0 (test)");
}

TEST_F(WebViewComponentTest, ShowingAndHidingMoveByTheOffsetOnlyOnChange) {
  auto web = make();
  web->setVisible(false);
  EXPECT_EQ(view().viewport().x, 4096);
  web->setVisible(true);
  // The repeated call must not take the offset off again, which would turn x from 0 into -4096.
  web->setVisible(true);
  EXPECT_EQ(view().viewport().x, 0);
  EXPECT_TRUE(web->isVisible());
  web->setVisible(false);
  EXPECT_EQ(view().viewport().x, 4096);
}

TEST_F(WebViewComponentTest, AViewportGivenWhileHiddenIsShiftedAndSoIsTheCallersRectangle) {
  auto web = make();
  rt::display::Rect rect{0, 10, 1080, 1770};
  web->setViewport(rect);
  // setViewport writes through its argument: 0 becomes 4096 in the caller's own rectangle, so a
  // caller reusing it while hidden starts from the shifted value.
  EXPECT_EQ(rect.x, 4096);
  EXPECT_EQ(view().viewport(), (rt::display::Rect{4096, 10, 1080, 1770}));
  web->setVisible(true);
  EXPECT_EQ(view().viewport(), (rt::display::Rect{0, 10, 1080, 1770}));
  rt::display::Rect shown{0, 0, 500, 500};
  web->setViewport(shown);
  EXPECT_EQ(shown.x, 0);
  EXPECT_EQ(view().viewport(), shown);
}

TEST_F(WebViewComponentTest, AFalseChangingAnswerKeepsThePageAndItsHistory) {
  auto web = make();
  web->loadURL("https://web.test/a");
  // Page a is loaded before the callbacks are set, so it appears in neither list below.
  loop_.runPending();
  std::vector<std::string> changing, changed;
  web->setUrlChangingCallback([&](const std::string& a) {
    changing.push_back(a);
    return a.find("/stop") == std::string::npos;
  });
  web->setUrlChangedCallback([&](const std::string& a) {
    changed.push_back(a);
    return true;
  });
  web->loadURL("https://web.test/stop");
  loop_.runPending();
  EXPECT_EQ(web->getUrl(), "https://web.test/a");
  EXPECT_FALSE(web->isHistoryBackEnabled());
  // Navigation started by the page itself goes through the same changing callback as loadURL, and
  // its answer comes back as the result.
  EXPECT_FALSE(view().pageNavigates("https://web.test/stop/too"));
  web->loadURL("https://web.test/b");
  loop_.runPending();
  EXPECT_EQ(web->getUrl(), "https://web.test/b");
  EXPECT_TRUE(web->isHistoryBackEnabled());
  EXPECT_EQ(changing, (std::vector<std::string>{"https://web.test/stop", "https://web.test/stop/too", "https://web.test/b"}));
  EXPECT_EQ(changed, (std::vector<std::string>{"https://web.test/b"}));
}

TEST_F(WebViewComponentTest, EventsWithoutACallbackGoAheadAndALaterCallbackReplacesTheEarlier) {
  auto web = make();
  EXPECT_TRUE(view().pageNavigates("https://web.test/free"));
  EXPECT_TRUE(view().complete());
  EXPECT_TRUE(view().fail("net::ERR_FAILED"));
  int first = 0, second = 0;
  web->setLoadCompleteCallback([&](const std::string&) { return ++first, true; });
  web->setLoadCompleteCallback([&](const std::string& a) {
    ++second;
    EXPECT_EQ(a, "https://web.test/free");
    return true;
  });
  // Completion reports the address the page navigated to above.
  view().complete();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(WebViewComponentTest, ScriptAddressesRunInThePageAndOtherSchemesAreRefused) {
  auto web = make();
  web->loadURL("javascript:viewImage('a%3D')");
  web->loadURL("file:///etc/passwd");
  web->loadURL("data:text/html,<b>x</b>");
  loop_.runPending();
  // The scheme is stripped and the rest percent-decoded before running, so %3D arrives as an
  // equals sign.
  EXPECT_EQ(view().scripts, (std::vector<std::string>{"viewImage('a=')"}));
  EXPECT_EQ(view().refused.size(), 2u);
  EXPECT_EQ(web->getUrl(), "");
  // Script addresses are accepted from loadURL only; the page navigating to one is turned down.
  EXPECT_FALSE(view().pageNavigates("javascript:alert(1)"));
}

TEST_F(WebViewComponentTest, DisposeReleasesTheViewAndLaterCallsDoNothing) {
  auto web = make();
  web->loadURL("https://web.test/before");
  // The loop has not run yet, so the first load is still pending here.
  web->dispose();
  EXPECT_EQ(factory_.liveCount(), 0u);
  EXPECT_TRUE(web->disposed());
  web->loadURL("https://web.test/after");
  web->setVisible(true);
  loop_.runPending();  // the load asked for before is gone with the view
  EXPECT_EQ(web->getUrl(), "");
  EXPECT_FALSE(web->isHistoryBackEnabled());
}

TEST(WebViewComponentSupport, WithoutAWebViewConstructionFailsWithItsMessage) {
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1080, 1920);
  FakeWebViewFactory factory(loop);
  // Must be set before create, which reports the lack of support as an error and makes no view.
  factory.isSupported = false;
  auto made = WebViewComponent::create(factory, stage);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "you cannot use nativeWebView component.");
  EXPECT_EQ(factory.views().size(), 0u);
}

}  // namespace
