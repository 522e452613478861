/*
 * Runs the Qt dialog extension on real widgets with the offscreen platform, so no display is
 * needed. One QApplication serves the whole suite, while each test gets its own 400 by 700 screen
 * widget for the dialogs to attach to. The tests find dialog parts by object name, act on them
 * with a click, a key event or dismiss(), and pump Qt's events where the effect comes later. What
 * a screenshot would show is checked by drawing the overlays on white and reading a pixel near the
 * corner.
 */
#include "desktop/ui/qt_dialog_extension.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <optional>

#include "desktop/runtime/qt_event_loop.h"
#include "desktop/ui/screen_overlay.h"

// Text layout loads fonts through fontconfig, which keeps some of its caches to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class QtDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come before the QApplication is built, since that is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps using argc and argv for as long as it lives, so they must outlast this
    // function.
    static int argc = 1;
    static char name[] = "qt_dialogs_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: destroying it during exit crashes inside Qt.
    static auto* app = new QApplication(argc, argv);
    (void)app;
  }
  void SetUp() override {
    screen_.resize(400, 700);
    screen_.show();
  }

  template <class Done>
  bool spinUntil(Done done) {
    // Five seconds bound the wait, so an event that never comes fails the test instead of hanging
    // it.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      // Outside an exec() of the loop, deleteLater() waits for this.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asked once more, so a condition met in the last round before the deadline still counts.
    return done();
  }
  // The screen's marked overlays drawn over white, at the screen's own size.
  QImage overlaysOnWhite() {
    QImage image(screen_.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    desk::drawScreenOverlays(screen_, painter, 1.0);
    return image;
  }

  // Tests create the extension as a local, so it is gone before the screen and the loop it was
  // given.
  QWidget screen_;
  desk::QtEventLoop loop_;
};

TEST_F(QtDialogs, AlertShowsItsTextsAndTheChosenButtonIndexArrivesOnTheLoop) {
  desk::QtDialogExtension extension(loop_, screen_);
  ASSERT_TRUE(extension.init());
  std::optional<int> answer;
  extension.showAlert({"確認", "ポイントを購入しますか", {"キャンセル", "購入する"}}, [&](int a) { answer = a; });

  auto* title = screen_.findChild<QLabel*>("title");
  auto* message = screen_.findChild<QLabel*>("message");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("確認"));
  EXPECT_EQ(message->text(), QStringLiteral("ポイントを購入しますか"));
  EXPECT_TRUE(message->isVisible());
  // Screenshots show it: the screen beside the card is dimmed, not covered.
  const int dimmed = overlaysOnWhite().pixelColor(2, 2).lightness();
  // 255 would mean no overlay at (2, 2), and 100 or less one too dark to see the screen through.
  EXPECT_LT(dimmed, 255);
  EXPECT_GT(dimmed, 100);
  QPushButton* buy = nullptr;
  // Found by its text, because its index is what the test checks: it is second in the list, so the
  // answer must be 1.
  for (auto* button : screen_.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("購入する")) buy = button;
  ASSERT_NE(buy, nullptr);

  buy->click();
  EXPECT_FALSE(answer.has_value()) << "the answer comes as a task of the loop, not inside the click";
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, 1);
  // The card may outlive the answer for a while, so its removal is waited for separately.
  ASSERT_TRUE(spinUntil([&] { return screen_.findChild<QLabel*>("message") == nullptr; }));
}

TEST_F(QtDialogs, BusyIndicatorStaysUntilDismissed) {
  desk::QtDialogExtension extension(loop_, screen_);
  auto indicator = extension.showActivityIndicator(false);
  ASSERT_NE(indicator, nullptr);
  ASSERT_NE(screen_.findChild<QWidget*>("busy"), nullptr);
  EXPECT_LT(overlaysOnWhite().pixelColor(2, 2).lightness(), 255);
  indicator->dismiss();
  ASSERT_TRUE(spinUntil([&] { return screen_.findChild<QWidget*>("busy") == nullptr; }));
  EXPECT_EQ(overlaysOnWhite().pixelColor(2, 2), QColor(Qt::white));
  indicator->dismiss();  // a second dismissal does nothing
  EXPECT_FALSE(indicator->shown());
}

TEST_F(QtDialogs, ACancelableIndicatorTheUserClosedNoLongerCountsAsShown) {
  desk::QtDialogExtension extension(loop_, screen_);
  auto indicator = extension.showActivityIndicator(true);
  QWidget* busy = screen_.findChild<QWidget*>("busy");
  ASSERT_NE(busy, nullptr);
  EXPECT_TRUE(indicator->shown());
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the overlay, so the test does not depend on keyboard focus. sendEvent()
  // delivers before it returns, which lets shown() be read at once.
  QApplication::sendEvent(busy->parentWidget()->parentWidget(), &back);  // the overlay holding the card
  EXPECT_FALSE(indicator->shown());
}

}  // namespace
