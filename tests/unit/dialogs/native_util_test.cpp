/*
 * Drives the static NativeUtil operations against a fake extension that records alerts, indicators
 * and toasts instead of showing them. The fixture installs the fake before each test and shuts
 * NativeUtil down after it, because that state is static and would carry over into the next test.
 * A test calls an operation, reads what the fake recorded, then feeds back an answer or a user's
 * close and lets the virtual loop run what follows. The NativeUtilUnavailable tests do without the
 * fixture, so they see NativeUtil after a failed init and with no init at all.
 */
#include "app/utils/native_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_dialog_extension.h"

namespace {

using app::NativeUtil;
using testing_support::FakeDialogExtension;

class NativeUtilTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, which would otherwise index into records
  // that were never made.
  void SetUp() override { ASSERT_TRUE(NativeUtil::init(extension_)); }
  void TearDown() override { NativeUtil::shutdown(); }

  // Declared before extension_, whose initializer uses it: members are built in this order and
  // destroyed in reverse.
  rt::VirtualLoop loop_;
  FakeDialogExtension extension_{loop_};
};

TEST_F(NativeUtilTest, SimpleAlertHasTheTitleTheMessageAndOneOkButton) {
  NativeUtil::showSimpleAlert("お知らせ", "本文");
  // ASSERT, not EXPECT, because the next line indexes entry 0.
  ASSERT_EQ(extension_.alerts().size(), 1u);
  const auto& alert = extension_.alerts()[0].alert;
  EXPECT_EQ(alert.title, "お知らせ");
  EXPECT_EQ(alert.message, "本文");
  EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(extension_.answer(0, 0));
  loop_.runPending();  // closing it runs nothing else
}

TEST_F(NativeUtilTest, ConfirmationHasCancelThenTheOptionButton) {
  (void)NativeUtil::showConfirmAlert("クレジットカード決済の確認", "買いますか", "購入する");
  ASSERT_EQ(extension_.alerts().size(), 1u);
  const auto& alert = extension_.alerts()[0].alert;
  EXPECT_EQ(alert.title, "クレジットカード決済の確認");
  EXPECT_EQ(alert.message, "買いますか");
  // The order matters as much as the texts: an answer is a button's index, so 0 is the cancel
  // button and 1 the option button, the numbers ConfirmAnswers feeds back.
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"キャンセル", "購入する"}));
}

struct ConfirmAnswer {
  const char* name;
  int answer;
  // Expected runs of the confirmed handler after the loop has run, before the test calls exec() by
  // hand.
  int confirmedRuns;
};

class ConfirmAnswers : public NativeUtilTest, public ::testing::WithParamInterface<ConfirmAnswer> {};

TEST_P(ConfirmAnswers, OnlyTheOptionButtonRunsTheConfirmedHandlerOnce) {
  int confirmed = 0, cancelled = 0;
  auto promise = NativeUtil::showConfirmAlert("t", "m", "購入する");
  promise->then(std::string(NativeUtil::PROMISE_CONFIRMED), [&] { ++confirmed; });
  promise->then(std::string(NativeUtil::PROMISE_CANCELLED), [&] { ++cancelled; });
  EXPECT_TRUE(extension_.answer(0, GetParam().answer));
  // The counters are read only after this, so the test holds whether the answer arrives at once or
  // as a task of the loop.
  loop_.runPending();
  EXPECT_EQ(confirmed, GetParam().confirmedRuns);
  EXPECT_EQ(cancelled, 0);                       // no dialog reports a refusal
  // For "option" the handler is already used up, so this adds nothing and confirmed stays 1. For
  // "cancel" and "dismissed" it is still stored, and this call takes confirmed from 0 to 1.
  promise->exec(NativeUtil::PROMISE_CONFIRMED);  // the handler ran (or stays) at most once
  EXPECT_EQ(confirmed, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmAnswers,
                         ::testing::Values(ConfirmAnswer{"option", 1, 1}, ConfirmAnswer{"cancel", 0, 0},
                                           ConfirmAnswer{"dismissed", rt::ui::kAlertDismissed, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeUtilTest, TwoShowsRecordOneIndicatorAndOneFinishHidesIt) {
  NativeUtil::showLoadingDialog();
  // An indicator is already recorded, so this call adds none and its false is dropped: the first
  // one stays cancelable.
  NativeUtil::showLoadingDialog(false);
  ASSERT_EQ(extension_.indicators().size(), 1u);
  EXPECT_TRUE(extension_.indicators()[0]->cancelable);  // cancelable by default
  NativeUtil::finishLoadingDialog();
  EXPECT_EQ(extension_.indicators()[0]->dismissals, 1);
  NativeUtil::finishLoadingDialog();  // none recorded any more
  EXPECT_EQ(extension_.indicators()[0]->dismissals, 1);
  // The record is empty again, so this show makes a second indicator. The fake keeps the finished
  // one in its list, hence two entries but one on the screen.
  NativeUtil::showLoadingDialog(false);
  ASSERT_EQ(extension_.indicators().size(), 2u);
  EXPECT_FALSE(extension_.indicators()[1]->cancelable);
  EXPECT_EQ(extension_.indicatorsOnScreen(), 1);
}

TEST_F(NativeUtilTest, AnIndicatorTheUserClosedIsForgottenSoTheNextOneShows) {
  NativeUtil::showLoadingDialog();
  // Closes the indicator behind NativeUtil's back; the next show has to notice by itself that its
  // recorded one is gone.
  ASSERT_TRUE(extension_.closeByUser(0));
  NativeUtil::showLoadingDialog();
  ASSERT_EQ(extension_.indicators().size(), 2u);
  EXPECT_EQ(extension_.indicatorsOnScreen(), 1);
  NativeUtil::showLoadingDialog();  // the new one is on the screen: no third
  EXPECT_EQ(extension_.indicators().size(), 2u);
  NativeUtil::finishLoadingDialog();
  EXPECT_EQ(extension_.indicators()[1]->dismissals, 1);
  EXPECT_EQ(extension_.indicatorsOnScreen(), 0);
}

TEST_F(NativeUtilTest, ToastGoesToTheExtension) {
  NativeUtil::toast("保存しました");
  EXPECT_EQ(extension_.toasts(), std::vector<std::string>{"保存しました"});
}

TEST(NativeUtilUnavailable, EveryOperationDoesNothingAndConfirmationsNeverFire) {
  rt::VirtualLoop loop;
  FakeDialogExtension extension(loop);
  extension.initResult = rt::makeError("dialog package missing");
  std::vector<std::string> debug;
  auto previous = rt::setDebugSink([&](std::string_view line) { debug.emplace_back(line); });
  EXPECT_FALSE(NativeUtil::init(extension));
  // The sink writes to the local vector, so the previous one goes back as soon as init has been
  // observed.
  rt::setDebugSink(previous);
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_NE(debug[0].find("dialog package missing"), std::string::npos);
  EXPECT_FALSE(NativeUtil::isAvailable());

  int confirmed = 0;
  auto promise = NativeUtil::showConfirmAlert("t", "m", "購入する");
  // Without an extension the caller still gets a promise, so then() can be chained without a null
  // check; its handlers just stay unused.
  ASSERT_NE(promise, nullptr);
  promise->then(std::string(NativeUtil::PROMISE_CONFIRMED), [&] { ++confirmed; });
  NativeUtil::showSimpleAlert("t", "m");
  NativeUtil::showLoadingDialog();
  NativeUtil::finishLoadingDialog();
  NativeUtil::toast("x");
  loop.runPending();
  EXPECT_TRUE(extension.alerts().empty());
  EXPECT_TRUE(extension.indicators().empty());
  EXPECT_TRUE(extension.toasts().empty());
  EXPECT_EQ(confirmed, 0);
}

// Depends on no earlier test in the process leaving NativeUtil initialised, which is why the
// fixture calls shutdown().
TEST(NativeUtilUnavailable, NothingIsShownBeforeInit) {
  rt::VirtualLoop loop;
  FakeDialogExtension extension(loop);
  NativeUtil::showSimpleAlert("t", "m");
  NativeUtil::showLoadingDialog();
  EXPECT_FALSE(NativeUtil::isAvailable());
  EXPECT_EQ(extension.initCalls, 0);
  EXPECT_TRUE(extension.alerts().empty());
  EXPECT_TRUE(extension.indicators().empty());
}

}  // namespace
