#pragma once
// The member's point panel on the chat screen: pointTab inside view_mc
// (design/point_panel.json, hidden until opened). One panel exists at most: getInstance
// opens it (nothing changes when it is open), initSuggestion turns the open panel into
// the suggestion page, isView says whether it is open, UnInitialize and remove close it.
//
// What it offers: the card purchases of the gateway ("getBuyPointList") when the quick card
// purchase is offered to the member; else the platform's store products for the chat; else
// frame 4 (nothing to buy here). Frame 1 lists them, frame 2 is the suggestion page (the
// list and cancel_bt). Up to five buttons point1_bt..point5_bt show "￥" + price, the
// points with the bonus and the minutes they buy at 80 points a minute; a button without
// an item is hidden.
//
// A store product starts the store purchase and closes the panel. A card purchase asks
// first ("クレジットカード決済の確認"); confirmed, it goes to the point manager, which refuses
// it while another is unanswered, and shows the busy indicator. The answer takes the
// indicator down, closes the panel it was made from if that is still open, writes the
// result line and, after a purchase, asks the room for the balance: the balance shown is
// always the room's.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/purchase_item.h"
#include "app/room/point_manage.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct PointTabOutcomes {
  std::function<PointManage*()> pointManage;  // the stay's; null outside a stay
  // The platform's store products for the chat, with their details; empty: none.
  std::function<std::vector<PurchaseItem>()> storeItems;
  std::function<void(const std::string& productId)> purchase;  // a store purchase for the member
  std::function<void(std::string_view text)> writeSystem;
  std::function<void()> reloadPoint;
  // Opening this panel closes the menu, present and two-person panels.
  std::function<void()> closeOtherPanels;
};

class PointTabAction {
 public:
  static constexpr int PAYMENT_APP = 0;
  static constexpr int PAYMENT_CREDIT = 1;
  static constexpr int PURCHASE_MIN_OFFSET = 0;
  static constexpr int POINT_PER_MINUTES = 80;
  static constexpr int LIST_FRAME = 1;
  static constexpr int SUGGESTION_FRAME = 2;
  static constexpr int NO_QUICK_FRAME = 4;
  static constexpr int BUTTONS = 5;

  static constexpr std::string_view CONFIRM_TITLE = "クレジットカード決済の確認";
  static constexpr std::string_view CONFIRM_BUTTON = "購入する";
  static constexpr std::string_view MSG_PAYMENT_FAILED = "決済に失敗しました。";
  // "<total>ポイントを￥<price> で購入しますか？"
  static std::string confirmMessage(long long total, long long price);
  // "<total>pts購入しました。"
  static std::string boughtLine(long long total);

  // The elements of view_mc the panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs(). The close button takes the x of the menu bar's
  // point_bt.
  PointTabAction(rt::display::Element& view, PointTabOutcomes outcomes);
  ~PointTabAction() { *alive_ = false; }
  PointTabAction(const PointTabAction&) = delete;
  PointTabAction& operator=(const PointTabAction&) = delete;

  void getInstance();
  void initSuggestion();
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();
  // Where the panel sits for a stage of `width` x `height` design units: its design place
  // in portrait; in landscape, where the portrait screen is off the stage, at the bottom
  // centre of it (the root's origin is then the stage's horizontal centre).
  void fitStage(double width, double height);
  // The stay ended: closed, and the busy indicator of an unanswered card purchase taken down.
  void stayEnded();

 private:
  struct Slot {
    long long price = 0, point = 0, bonus = 0;
    std::string itemId;  // empty: a card purchase
    long long total() const { return point + bonus; }
  };

  void setUp(int frame);
  void tapped(std::size_t index);
  void oneClick(const Slot& slot);

  rt::display::Element& view_;
  rt::display::Element& panel_;
  PointTabOutcomes outcomes_;
  std::array<std::optional<Slot>, BUTTONS> slots_;
  bool open_ = false;
  double homeX_, homeY_;  // the design's place
  bool waiting_ = false;  // a card purchase of this panel is unanswered
  unsigned opening_ = 0;  // which opening of the panel is shown
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
