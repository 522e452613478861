// The point and present panels and the report dialog on the shipped chat screen, driven by
// taps: what they show, what each tap asks of the stay, and the card purchase's guard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/native_util.h"
#include "app/view/male/chip_tab_action.h"
#include "app/view/male/point_tab_action.h"
#include "app/view/male/report_dialog_action.h"
#include "chat_screen_fixture.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/fake_gateway.h"

namespace {

using rt::amf0::Value;

// Puts the point panel between a fake gateway and fake native dialogs. calls gathers every outcome
// in one list, so the tests can check their order across kinds. pointTab is declared last and is
// destroyed before the points, gateway and dialogs it works with.
struct PanelsTest : ChatScreenFixture {
  testing_support::FakeDialogExtension dialogs{loop};
  testing_support::FakeHttpClient http{loop};
  testing_support::FakeGateway gateway{http};
  app::RemotingService remoting{loop, http, "https://127.0.0.1:8443/pelm/gateway"};
  std::unique_ptr<app::PointManage> points;
  std::vector<app::PurchaseItem> storeItems;
  std::vector<std::string> calls;
  std::unique_ptr<app::PointTabAction> pointTab;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    // NativeUtil is shared by the whole process while dialogs belongs to this fixture, so TearDown
    // must shut it down before dialogs goes.
    ASSERT_TRUE(app::NativeUtil::init(dialogs));
    // The two codes, 2001 and 101, come back in the purchase request that the card purchase test
    // compares.
    points = std::make_unique<app::PointManage>(remoting, 2001, 101, 1200);
    pointTab = std::make_unique<app::PointTabAction>(
        *main->find("view_mc"),
        app::PointTabOutcomes{.pointManage = [this] { return points.get(); },
                              .storeItems = [this] { return storeItems; },
                              .purchase = [this](const std::string& id) { calls.push_back("purchase:" + id); },
                              .writeSystem = [this](std::string_view text) { calls.push_back("line:" + std::string(text)); },
                              .reloadPoint = [this] { calls.push_back("reload"); },
                              .closeOtherPanels = [this] { calls.push_back("close others"); }});
  }
  void TearDown() override { app::NativeUtil::shutdown(); }

  // The gateway offers the quick purchase and these card items.
  void offer(bool quick, Value items) {
    ASSERT_TRUE(gateway.answer("getBuyPointList", std::move(items)));
    ASSERT_TRUE(gateway.answer("isShowOneClickDialogue", Value(quick)));
    loop.runPending();
  }
  // Without a bonus the field is left out altogether rather than sent as zero, so the panel has to
  // handle an item that lacks it.
  static Value cardItem(double price, double point, std::optional<double> bonus = {}) {
    Value item = Value::object({{"price", Value(price)}, {"point", Value(point)}, {"id", Value::null()}});
    if (bonus) item.set("bonus", Value(*bonus));
    return item;
  }
  std::string text(const std::string& path) { return main->find<rt::display::TextField>("view_mc." + path)->text(); }
  // The index counts all alerts since the test began. Answered ones keep their place, so the third
  // alert is number 2.
  void answerAlert(std::size_t index, int button) {
    ASSERT_TRUE(dialogs.answer(index, button));
    loop.runPending();
  }
  // The position of the buying button in the alert's list; 0 is the cancel button.
  static constexpr int kConfirm = 1;
};

TEST_F(PanelsTest, CardItemsShowPricePointsWithTheBonusAndMinutesAndAMissingItemHidesItsButton) {
  offer(true, Value::array({cardItem(3000, 300, 30), cardItem(1000, 350), cardItem(5000, 1750, 150), cardItem(500, 80)}));
  pointTab->getInstance();
  ASSERT_TRUE(el("pointTab").shown());
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::LIST_FRAME);
  EXPECT_EQ(calls, std::vector<std::string>{"close others"});
  EXPECT_EQ(el("pointTab.batu_bt").x(), el("menu_mc.point_bt").x());
  EXPECT_EQ(text("pointTab.point1_bt.money_tx"), "￥3000");
  // The points shown include the bonus: 300 + 30 = 330 here, and 1750 + 150 = 1900 for the third
  // item.
  EXPECT_EQ(text("pointTab.point1_bt.point_tx"), "330");
  EXPECT_EQ(text("pointTab.point1_bt.minutes_tx"), "4");
  EXPECT_EQ(text("pointTab.point3_bt.point_tx"), "1900");
  EXPECT_TRUE(el("pointTab.point4_bt").shown());
  // Four items were offered, so the fifth button is left without one and hidden.
  EXPECT_FALSE(el("pointTab.point5_bt").shown());
  // cancel_bt exists only on the suggestion page, so on this page it is absent rather than hidden.
  EXPECT_FALSE(el("pointTab.cancel_bt").present());

  // Called on the open panel: it changes the page in place, with no need to close first.
  pointTab->initSuggestion();
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::SUGGESTION_FRAME);
  tap("pointTab.cancel_bt");
  EXPECT_FALSE(pointTab->isView());
  EXPECT_FALSE(el("pointTab").shown());
}

TEST_F(PanelsTest, ACardPurchaseIsConfirmedOnceSentWithoutItsBonusAndItsAnswerClosesThePanel) {
  offer(true, Value::array({cardItem(3000, 300, 30)}));
  pointTab->getInstance();
  tap("pointTab.point1_bt");
  ASSERT_EQ(dialogs.alerts().size(), 1u);
  const auto& alert = dialogs.alerts()[0].alert;
  EXPECT_EQ(alert.title, "クレジットカード決済の確認");
  EXPECT_EQ(alert.message, "330ポイントを￥3000 で購入しますか？");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"キャンセル", "購入する"}));
  // A second confirmation opened before the first is answered.
  tap("pointTab.point1_bt");
  ASSERT_EQ(dialogs.alerts().size(), 2u);
  answerAlert(0, kConfirm);
  answerAlert(1, kConfirm);
  const auto sent = gateway.requests("doOneClickRequest");
  ASSERT_EQ(sent.size(), 1u) << "the second confirmation is refused while the first is unanswered";
  // The last value is 300, the item's points without the bonus, although the question and the chat
  // line both say 330.
  EXPECT_EQ(sent[0], Value::array({Value(16605), Value(2001), Value(101), Value(300)}));
  EXPECT_EQ(dialogs.indicatorsOnScreen(), 1);
  // The panel closes on the answer, not on the confirmation, and the indicator stays up for the
  // same time.
  EXPECT_TRUE(pointTab->isView()) << "the panel stays while the purchase is under way";

  ASSERT_TRUE(gateway.answer("doOneClickRequest", Value(true)));
  loop.runPending();
  EXPECT_EQ(dialogs.indicatorsOnScreen(), 0);
  EXPECT_FALSE(pointTab->isView());
  // The chat line comes before the balance is asked for again.
  EXPECT_EQ(calls, (std::vector<std::string>{"close others", "line:330pts購入しました。", "reload"}));

  // Answered, a new purchase goes; a refusal writes the failure and asks for no balance.
  pointTab->getInstance();
  tap("pointTab.point1_bt");
  answerAlert(2, kConfirm);
  ASSERT_EQ(gateway.requests("doOneClickRequest").size(), 2u);
  ASSERT_TRUE(gateway.answer("doOneClickRequest", Value(false)));
  loop.runPending();
  EXPECT_FALSE(pointTab->isView());
  EXPECT_EQ(calls.back(), "line:決済に失敗しました。");
  // The single reload is the one from the successful purchase above; the refusal adds none.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "reload"), 1);
}

// An answer may only close the panel opening it was bought from. This one was closed and opened
// again in the meantime, so it stays, but the bought points still cause a reload.
TEST_F(PanelsTest, ACancelledConfirmationBuysNothingAndAPanelOpenedSinceStaysOpenOnTheAnswer) {
  offer(true, Value::array({cardItem(1000, 350)}));
  pointTab->getInstance();
  tap("pointTab.point1_bt");
  // Button 0 cancels. The guard must not be left set, as the next confirmation is expected to go
  // through.
  answerAlert(0, 0);
  EXPECT_TRUE(gateway.requests("doOneClickRequest").empty());
  tap("pointTab.point1_bt");
  answerAlert(1, kConfirm);
  tap("pointTab.batu_bt");
  pointTab->getInstance();  // opened again before the answer
  ASSERT_TRUE(gateway.answer("doOneClickRequest", Value(true)));
  loop.runPending();
  EXPECT_TRUE(pointTab->isView());
  EXPECT_EQ(calls.back(), "reload");
}

// The card item is offered by the gateway but must not be shown when the quick purchase is off.
// With no store products either, the page without buttons appears.
TEST_F(PanelsTest, WithoutTheQuickPurchaseTheStoreProductsAreOfferedOrNothingIs) {
  offer(false, Value::array({cardItem(1000, 350)}));
  pointTab->getInstance();
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::NO_QUICK_FRAME);
  EXPECT_FALSE(el("pointTab.point1_bt").present());
  pointTab->UnInitialize();

  // The panel asks for the store items each time it opens, so products that arrive later show up
  // at the next opening.
  storeItems = {{"zoravel_point_356pts", 1000, 356}, {"zoravel_point_712pts", 2000, 712}};
  pointTab->getInstance();
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::LIST_FRAME);
  EXPECT_EQ(text("pointTab.point2_bt.money_tx"), "￥2000");
  EXPECT_EQ(text("pointTab.point2_bt.point_tx"), "712");
  EXPECT_FALSE(el("pointTab.point3_bt").shown());
  tap("pointTab.point2_bt");
  // A store product needs no confirmation here: its id is handed on at once and the panel closes
  // without waiting for a result.
  EXPECT_TRUE(dialogs.alerts().empty());
  EXPECT_EQ(calls.back(), "purchase:zoravel_point_712pts");
  EXPECT_FALSE(pointTab->isView());
}

// chips starts empty and is read through the callback at each opening, so a test can change the
// offer between openings. closeOtherPanels is left empty, and the panel has to open without it.
struct PresentPanelTest : ChatScreenFixture {
  app::ChipInfo chips;
  std::vector<int> sent;
  std::unique_ptr<app::ChipTabAction> presents;
  void SetUp() override {
    ChatScreenFixture::SetUp();
    presents = std::make_unique<app::ChipTabAction>(
        *main->find("view_mc"), app::ChipTabOutcomes{.chipInfo = [this] { return chips; },
                                                     .transChipPoint = [this](int n) { sent.push_back(n); },
                                                     .closeOtherPanels = {}});
  }
};

TEST_F(PresentPanelTest, APresentIsSentOncePerTapAndClosesThePanel) {
  presents->getInstance();
  EXPECT_FALSE(presents->isView()) << "no present offered";
  // Points and messages belong together by position: the second present costs 300 and says the
  // second message.
  chips = {{100, 300, 500}, {"ありがとう！", "応援しています！", "大好きです！"}};
  presents->getInstance();
  ASSERT_TRUE(el("presentTab").shown());
  EXPECT_EQ(main->find<rt::display::TextField>("view_mc.presentTab.present2.present_tx")->text(), "応援しています！");
  EXPECT_EQ(main->find<rt::display::TextField>("view_mc.presentTab.present3.point_tx")->text(), "500pts");
  // Taken while the panel is open, so the second tap hits the same spot after the first has closed
  // the panel.
  const auto p = centreOf(el("presentTab.present2"));
  down(p);
  up(p);
  // The room has not answered; the finger taps the same place again.
  down(p);
  up(p);
  // What is sent is the present's number counted from 1, not its points: 2 and not 300.
  EXPECT_EQ(sent, std::vector<int>{2});
  EXPECT_FALSE(presents->isView());
  EXPECT_FALSE(el("presentTab").shown());

  presents->getInstance();
  const auto q = centreOf(el("presentTab.present1"));
  down(q);
  // The present is chosen on release, and only if the finger is still on it; sliding 400 units
  // down gives it up and leaves the panel open.
  move({q.x, q.y + 400});  // slid off: no present
  up({q.x, q.y + 400});
  EXPECT_EQ(sent, std::vector<int>{2});
  tap("presentTab.batu_bt");
  EXPECT_FALSE(presents->isView());
}

// targets is read through the callback whenever the dialog needs its list, and calls tells a
// report on the performer from one on a member.
struct ReportDialogTest : ChatScreenFixture {
  std::vector<std::string> targets;
  std::vector<std::string> calls;
  std::unique_ptr<app::ReportDialogAction> dialog;
  void SetUp() override {
    ChatScreenFixture::SetUp();
    dialog = std::make_unique<app::ReportDialogAction>(
        *main, app::ReportDialogOutcomes{.createReportTargetList = [this] { return targets; },
                                         .doReport = [this] { calls.push_back("performer"); },
                                         .doReportMember = [this](std::string_view h) { calls.push_back("member:" + std::string(h)); }});
  }
  rt::display::Element& d(const std::string& path) { return *main->find("ReportDialog." + path); }
  void tapIn(const std::string& path) {
    const auto p = centreOf(d(path));
    down(p);
    up(p);
  }
};

// The first entry stands for the performer and is selected from the start. Reporting it calls
// doReport, which takes no handle, rather than doReportMember with her name.
TEST_F(ReportDialogTest, ThePerformerIsFirstAndPreselectedAndReportingHerLeaves) {
  targets = {"はな"};
  dialog->showDialog();
  ASSERT_TRUE(main->find("ReportDialog")->shown());
  EXPECT_EQ(main->children().back()->name(), "ReportDialog");
  EXPECT_EQ(d("list.row1_bt").currentFrame(), app::ReportDialogAction::SELECTED_FRAME);
  EXPECT_FALSE(d("list.row2_bt").shown());
  EXPECT_EQ(main->find<rt::display::TextField>("ReportDialog.list.row1_bt.label_tx")->text(), "はな");
  tapIn("report_bt");
  EXPECT_EQ(calls, std::vector<std::string>{"performer"});
  EXPECT_FALSE(dialog->isView());
}

TEST_F(ReportDialogTest, AChosenMemberIsReportedByHandleAndCancelReportsNobody) {
  // Handles arrive with HTML entities. The label shows the decoded form, but the report must carry
  // the handle as it was given, or it would no longer match the member.
  targets = {"はな", "じろう", "&lt;b&gt;"};
  dialog->showDialog();
  EXPECT_EQ(main->find<rt::display::TextField>("ReportDialog.list.row3_bt.label_tx")->text(), "<b>");
  tapIn("cancel_bt");
  EXPECT_FALSE(dialog->isView());
  EXPECT_TRUE(calls.empty());

  dialog->showDialog();
  tapIn("list.row3_bt");
  EXPECT_EQ(d("list.row3_bt").currentFrame(), app::ReportDialogAction::SELECTED_FRAME);
  // Only one row is selected at a time, so choosing the third puts the preselected first row back
  // to frame 1.
  EXPECT_EQ(d("list.row1_bt").currentFrame(), 1);
  tapIn("report_bt");
  EXPECT_EQ(calls, std::vector<std::string>{"member:&lt;b&gt;"});
  EXPECT_FALSE(dialog->isView());
}

// Eight targets are more than the list shows at once. At the end the rows start at index 2, so row
// 6 shows index 2 + 5 = 7, the last entry.
TEST_F(ReportDialogTest, ALongListMovesByItsArrows) {
  targets = {"はな", "a", "b", "c", "d", "e", "f", "g"};
  dialog->showDialog();
  EXPECT_FALSE(d("list.up_bt").shown());
  ASSERT_TRUE(d("list.down_bt").shown());
  tapIn("list.down_bt");
  tapIn("list.down_bt");
  // The arrow is hidden by now but its place is still tapped; the list must not run past its end.
  tapIn("list.down_bt");  // already at the end
  EXPECT_EQ(main->find<rt::display::TextField>("ReportDialog.list.row6_bt.label_tx")->text(), "g");
  EXPECT_FALSE(d("list.down_bt").shown());
  EXPECT_TRUE(d("list.up_bt").shown());
  // The tapped row must be turned into a target using the scroll position. Taken as a plain row
  // number, row 6 would report "e" instead of "g".
  tapIn("list.row6_bt");
  tapIn("report_bt");
  EXPECT_EQ(calls, std::vector<std::string>{"member:g"});
}

}  // namespace
