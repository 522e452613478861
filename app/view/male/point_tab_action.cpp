/*
 * Fills up to five buttons with offers and turns a tap on one into a purchase. setUp picks the
 * source and copies its offers into slots_; tapped reads the slot back, and an empty item id sends
 * it to oneClick, any other to the store purchase. The answer to a card purchase can come after
 * the panel was closed, reopened or destroyed, so its callback checks alive_ and the opening count
 * before it touches the panel.
 */
#include "app/view/male/point_tab_action.h"

#include <cmath>

#include "app/movie_controller.h"
#include "app/utils/external_logger.h"
#include "app/utils/native_util.h"
#include "app/view/male/panel_on_top.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Requirement;

// NO_QUICK_FRAME is the highest frame setUp goes to.
const Requirement kNeeds[] = {
    {"view_mc.pointTab", ElementKind::Clip, PointTabAction::NO_QUICK_FRAME},
    {"view_mc.pointTab.batu_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.cancel_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.point1_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.point1_bt.money_tx", ElementKind::Text},
    {"view_mc.pointTab.point1_bt.point_tx", ElementKind::Text},
    {"view_mc.pointTab.point2_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.point3_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.point4_bt", ElementKind::Clip, 2},
    {"view_mc.pointTab.point5_bt", ElementKind::Clip, 2},
    {"view_mc.menu_mc.point_bt", ElementKind::Clip},
};

// Rounds down, so 99.9 gives 99. NaN and infinity become 0, because converting them to an integer
// is undefined.
long long whole(double value) { return std::isfinite(value) ? static_cast<long long>(std::floor(value)) : 0; }

// A button without the field is passed over: minutes_tx is not among kNeeds, and the other two are
// listed for point1_bt only.
void setText(Element& button, const char* name, const std::string& text) {
  if (auto* field = button.find<rt::display::TextField>(name)) field->setText(text);
}

void wire(Element& button, std::function<void()> action) {
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action));
}

std::string buttonName(std::size_t index) { return "point" + std::to_string(index + 1) + "_bt"; }

}  // namespace

std::span<const Requirement> PointTabAction::needs() { return kNeeds; }

std::string PointTabAction::confirmMessage(long long total, long long price) {
  return std::to_string(total) + "ポイントを￥" + std::to_string(price) + " で購入しますか？";
}

std::string PointTabAction::boughtLine(long long total) { return std::to_string(total) + "pts購入しました。"; }

// The elements found here are dereferenced unchecked, so the view must already hold what needs()
// lists. The design's place is read now, before fitStage can move the panel.
PointTabAction::PointTabAction(Element& view, PointTabOutcomes outcomes)
    : view_(view),
      panel_(*view.find("pointTab")),
      outcomes_(std::move(outcomes)),
      homeX_(panel_.x()),
      homeY_(panel_.y()) {
  panel_.setVisible(false);
  // The close button sits over the menu bar's button that opened the panel.
  panel_.find("batu_bt")->setX(view_.find("menu_mc.point_bt")->x());
  wire(*panel_.find("batu_bt"), [this] { remove(); });
  wire(*panel_.find("cancel_bt"), [this] { remove(); });
  // The handler keeps the index and not the offer, since each setUp refills slots_.
  for (std::size_t i = 0; i < BUTTONS; ++i) wire(*panel_.find(buttonName(i)), [this, i] { tapped(i); });
}

void PointTabAction::getInstance() {
  if (open_) return;
  open_ = true;
  // Counts real openings only; a call while the panel is open has returned above, so a purchase
  // under way still matches its panel.
  ++opening_;
  if (outcomes_.closeOtherPanels) outcomes_.closeOtherPanels();
  setUp(LIST_FRAME);
  panel_.setVisible(true);
  putOnTop(view_, panel_);
}

void PointTabAction::initSuggestion() {
  if (open_) setUp(SUGGESTION_FRAME);
}

// Leaves waiting_ alone: closing the panel does not cancel a card purchase, whose answer is still
// reported.
void PointTabAction::remove() {
  open_ = false;
  panel_.setVisible(false);
}

void PointTabAction::fitStage(double width, double height) {
  if (width < height) return panel_.setPosition(homeX_, homeY_);
  // The card's own width and height, with the margin it keeps in portrait below it.
  constexpr double kPanelWidth = 1080, kPanelHeight = 810, kBottomMargin = 24;
  // A square stage takes this branch too. For 1920 x 1080 the panel goes to x -540, y 1080 - 810 -
  // 24 = 246.
  panel_.setPosition(-kPanelWidth / 2, height - kPanelHeight - kBottomMargin);
}

void PointTabAction::stayEnded() {
  UnInitialize();
  // Only when this panel's purchase put the indicator up, so that one shown by other code is not
  // taken down.
  if (waiting_) NativeUtil::finishLoadingDialog();
  waiting_ = false;
}

void PointTabAction::setUp(int frame) {
  // Emptied first, so that a button left without an offer, or the page with nothing to buy, has no
  // old slot for tapped to act on.
  slots_ = {};
  PointManage* points = outcomes_.pointManage ? outcomes_.pointManage() : nullptr;
  std::vector<Slot> items;
  // The quick purchase decides the source even when its list is missing or empty: the page then
  // shows no buttons, and the store is not asked.
  if (points && points->getQuick()) {
    for (const auto& offer : points->buyPoints().value_or(std::vector<gateway::BuyPointOffer>{}))
      items.push_back({whole(offer.price), whole(offer.point), whole(offer.bonus.value_or(0)), offer.id.value_or("")});
  } else if (auto store = outcomes_.storeItems ? outcomes_.storeItems() : std::vector<PurchaseItem>{}; !store.empty()) {
    // With the offset at 0 both pages start from the first product.
    const std::size_t offset = frame == SUGGESTION_FRAME ? PURCHASE_MIN_OFFSET : 0;
    for (std::size_t i = offset; i < store.size(); ++i)
      items.push_back({whole(store[i].price), whole(store[i].point), 0, store[i].id});
  } else {
    panel_.gotoAndStop(NO_QUICK_FRAME);
    return;
  }
  panel_.gotoAndStop(frame);
  // Items past the fifth are dropped. Each button goes back to frame 1, so no pressed look is left
  // from earlier use.
  for (std::size_t i = 0; i < BUTTONS; ++i) {
    Element& button = *panel_.find(buttonName(i));
    button.gotoAndStop(1);
    button.setVisible(i < items.size());
    if (i >= items.size()) continue;
    const Slot& slot = *(slots_[i] = items[i]);
    setText(button, "money_tx", "￥" + std::to_string(slot.price));
    setText(button, "point_tx", std::to_string(slot.total()));
    // Whole minutes, rounded down: 1000 points with a bonus of 200 make 1200 and show 15, while
    // 1000 alone show 12.
    setText(button, "minutes_tx", std::to_string(slot.total() / POINT_PER_MINUTES));
  }
}

void PointTabAction::tapped(std::size_t index) {
  if (!open_ || !slots_[index]) return;
  // A copy, because the purchase callback gets a reference to its id and slots_ may be refilled
  // meanwhile.
  const Slot slot = *slots_[index];
  if (slot.itemId.empty()) return oneClick(slot);
  if (outcomes_.purchase) outcomes_.purchase(slot.itemId);
  remove();
}

void PointTabAction::oneClick(const Slot& slot) {
  auto promise = NativeUtil::showConfirmAlert(CONFIRM_TITLE, confirmMessage(slot.total(), slot.price), CONFIRM_BUTTON);
  if (!promise) return;
  const unsigned opening = opening_;
  // alive_ has no other owner, so lock() fails once the panel object is gone.
  std::weak_ptr<bool> alive = alive_;
  promise->then(std::string(NativeUtil::PROMISE_CONFIRMED), [this, alive, slot, opening] {
    if (!alive.lock()) return;
    // Asked for again after the confirmation, as the stay may have ended while the question was
    // open.
    PointManage* points = outcomes_.pointManage ? outcomes_.pointManage() : nullptr;
    if (!points) return;
    // Only the points go out; the bonus comes with them, and the price is the offer's.
    const bool sent = points->doOneClick(static_cast<int>(slot.point), [this, alive, slot, opening](bool bought) {
      // Comes before the alive check, so the indicator goes away even when the panel object no
      // longer exists.
      NativeUtil::finishLoadingDialog();
      if (!alive.lock()) return;
      waiting_ = false;
      // If the purchase began in opening 3 and the member has since reopened the panel as 4, the
      // new one stays open.
      if (open_ && opening_ == opening) remove();
      if (outcomes_.writeSystem) outcomes_.writeSystem(bought ? boughtLine(slot.total()) : std::string(MSG_PAYMENT_FAILED));
      if (bought && outcomes_.reloadPoint) outcomes_.reloadPoint();
    });
    // A refused request leaves waiting_ and the indicator untouched; no answer of its own will
    // come to clear them.
    if (!sent) return ExternalLogger::log("card purchase refused: another one is still unanswered");
    waiting_ = true;
    NativeUtil::showLoadingDialog(true);
  });
}

}  // namespace app
