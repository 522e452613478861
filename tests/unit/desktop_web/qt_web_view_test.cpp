// The desktop web view on Qt WebEngine against a plain page server on loopback: the events
// it reports, a cancelled navigation, refused schemes, "javascript:" addresses, and its
// place over the phone screen. Runs with its own QApplication, offscreen.

#include "desktop/web/qt_web_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "desktop/render/renderer.h"
#include "desktop/runtime/qt_event_loop.h"
#include "desktop/web/web_engine_process.h"
#include "tests/unit/desktop/loopback_http_server.h"

namespace {

using desk_test::LoopbackHttpServer;
using desk_test::Reaction;

// Turns the Qt events in slices of about 10 ms and looks at the condition between them, so the
// view, the page server and the timers all make progress. The condition is checked once more at
// the end, so one that comes true in the last slice still counts.
bool waitFor(const std::function<bool()>& done, int limitMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

Reaction page(const QByteArray& title, const QByteArray& body = {}) {
  return Reaction::answer(200, "<!doctype html><html><head><title>" + title + "</title></head><body>" + body +
                                   "</body></html>",
                          "text/html; charset=utf-8");
}

class QtWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    stageView_.show();  // as in the app: the engine pauses some work for views never shown
    // The stage is 1080 by 1920, so the view covers all of it until a test moves it.
    view_ = factory_.create({0, 0, 1080, 1920}, {});
    // The address is recorded before the verdict, so blocked ones appear in `changing_` too.
    // Returning false is what cancels the navigation.
    view_->setLocationChangingHandler([this](const std::string& a) {
      changing_.push_back(a);
      return a.find("/blocked") == std::string::npos;
    });
    view_->setLocationChangedHandler([this](const std::string& a) { return changed_.push_back(a), true; });
    view_->setLoadCompleteHandler([this](const std::string& a) { return completed_.push_back(a), true; });
    view_->setErrorHandler([this](const std::string& e) { return errors_.push_back(e), true; });
  }
  void TearDown() override {
    // Disposed before the fixture's members go, while the stage view, the factory and the lists
    // its handlers write to still exist.
    view_->dispose();
    view_.reset();
  }
  std::string address(const char* path) const { return server_.url(path).toStdString(); }
  void openPage(const char* path) {
    // Waits for a completion beyond those already recorded, so an earlier page load cannot satisfy
    // the check.
    const std::size_t before = completed_.size();
    view_->load(address(path));
    ASSERT_TRUE(waitFor([&] { return completed_.size() > before; })) << "no load complete for " << path;
  }
  std::string evaluate(const std::string& script) {
    std::optional<std::string> result;
    view_->executeScript(script, [&](std::string r) { result = std::move(r); });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    // If the script gives no answer in time, the EXPECT above has already failed the test and the
    // caller gets an empty string.
    return result.value_or("");
  }
  // Gives a navigation the page started time to arrive (there is no event when it is refused).
  void settle() {
    // A round trip through the page first, then half a second of plain waiting. The elapsed time
    // is the whole condition, so the result of waitFor() has no meaning here.
    evaluate("1");
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() > 500; });
  }

  // Declared first among the members and so destroyed last: the server is there for as long as a
  // view might ask it for something. "/a" links to "/b", which gives the history test a navigation
  // started by the page.
  LoopbackHttpServer server_{[](const desk_test::ReceivedRequest& r) {
    if (r.target == "/a") return page("A", "<a id='next' href='/b'>next</a>");
    if (r.target == "/b") return page("B");
    return page("other");
  }};
  desk::QtEventLoop loop_;
  rt::display::Stage stage_{loop_, 1080, 1920};
  desk::Renderer renderer_{std::string(std::getenv("LUMO_SOURCE_DIR") ? std::getenv("LUMO_SOURCE_DIR") : ".") + "/design"};
  desk::StageView stageView_{stage_, renderer_, 0.25};
  desk::QtWebViewFactory factory_{stageView_, 0.25, QString()};
  // Declared after the factory and the stage view, so that it is destroyed before either of them.
  std::unique_ptr<rt::web::WebView> view_;
  std::vector<std::string> changing_, changed_, completed_, errors_;
};

TEST_F(QtWebViewTest, ReportsChangingChangedAndCompleteForAPageAndKeepsHistory) {
  openPage("/a");
  EXPECT_EQ(changing_.front(), address("/a"));
  EXPECT_EQ(completed_.back(), address("/a"));
  ASSERT_FALSE(changed_.empty());
  EXPECT_EQ(changed_.back(), address("/a"));
  EXPECT_EQ(view_->url(), address("/a"));
  // The click comes from the page and not from load(), which shows that such navigations are
  // reported as well and enter the history.
  evaluate("document.getElementById('next').click()");
  ASSERT_TRUE(waitFor([&] { return completed_.back() == address("/b"); }));
  EXPECT_TRUE(view_->canGoBack());
  view_->historyBack();
  ASSERT_TRUE(waitFor([&] { return view_->url() == address("/a"); })) << view_->url() << " canGoBack " << view_->canGoBack() << " changing " << changing_.back();
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(view_->userAgent().empty());
}

TEST_F(QtWebViewTest, ACancelledNavigationLeavesThePageAndIsNoLoadError) {
  openPage("/a");
  evaluate("location.href = '/blocked'");
  // Being asked about the address proves that the navigation really was tried; without this the
  // later checks would pass even if the script had done nothing.
  ASSERT_TRUE(waitFor([&] { return changing_.back() == address("/blocked"); }));
  settle();
  EXPECT_EQ(view_->url(), address("/a"));
  EXPECT_EQ(evaluate("document.title"), "A");
  // Cancelling is a choice made by the handler, so it must raise neither an error nor a load
  // complete for the blocked address.
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(completed_.back(), address("/a"));
}

TEST_F(QtWebViewTest, FileAndDataAddressesAreRefusedFromLoadAndFromThePage) {
  openPage("/a");
  // Refused addresses must not even reach the changing handler, so its count is taken here and
  // compared at the end. Two attempts come from load() and two from the page itself, as these may
  // take different ways through the engine.
  const std::size_t asked = changing_.size();
  view_->load("file:///etc/hostname");
  view_->load("data:text/html,<title>D</title>");
  evaluate("location.href = 'data:text/html,<title>D</title>'");
  evaluate("location.href = 'file:///etc/hostname'");
  settle();
  EXPECT_EQ(view_->url(), address("/a"));
  EXPECT_EQ(evaluate("document.title"), "A");
  EXPECT_EQ(changing_.size(), asked);  // refused before anyone is asked
}

TEST_F(QtWebViewTest, AJavascriptAddressRunsDecodedInTheCurrentPage) {
  openPage("/a");
  view_->load("javascript:document.title = 'ran%20it%3D'");
  // "%20" must arrive as a space and "%3D" as "=", so the title reads "ran it=". The title is
  // polled because the script runs some time after load() returns.
  ASSERT_TRUE(waitFor([&] { return evaluate("document.title") == "ran it="; }));
  // Running the script is not a navigation: the address stays that of the page.
  EXPECT_EQ(view_->url(), address("/a"));
}

TEST_F(QtWebViewTest, AViewBeyondTheStageWidthIsOffTheScreenAndASecondViewLiesOverTheFirst) {
  auto* layer = stageView_.webViewLayers().front();
  EXPECT_TRUE(layer->shown());
  // The stage is 1080 wide, so a view starting at x = 4096 has no part on it. Its layer is hidden,
  // but the viewport is reported back as it was set.
  view_->setViewport({4096, 0, 1080, 1920});
  EXPECT_FALSE(layer->shown());
  EXPECT_EQ(view_->viewport().x, 4096);
  view_->setViewport({0, 100, 1080, 1000});
  EXPECT_TRUE(layer->shown());
  EXPECT_EQ(layer->viewport(), QRect(0, 100, 1080, 1000));

  // Also starts off the stage, as 5176 is beyond 1080, so its layer exists but is not shown until
  // the viewport moves to x = 0.
  auto second = factory_.create({5176, 120, 1080, 984}, {});
  ASSERT_EQ(stageView_.webViewLayers().size(), 2u);
  EXPECT_FALSE(stageView_.webViewLayers()[1]->shown());
  second->setViewport({0, 120, 1080, 984});
  EXPECT_TRUE(stageView_.webViewLayers()[1]->shown());
  second->dispose();
  // dispose() itself takes the layer away; the object `second` still exists at this point.
  EXPECT_EQ(stageView_.webViewLayers().size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  // Headless even under an X server: through the X display the engine loads a GL driver
  // that is unloaded before leaks are reported, so the leak check could not tell its
  // allocations from ours (the offscreen platform alone still draws through DISPLAY).
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DISPLAY");
  // Comes before the QApplication, since Qt WebEngine needs its process-wide setup done before the
  // application object exists. The two environment changes above also have to precede it, as the
  // platform is chosen when that object is built.
  desk::prepareWebEngineProcess();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
