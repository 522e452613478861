/*
 * Serves purchases during a stay: it asks the gateway for the offers and the quick-purchase flag
 * at construction, tells which threshold a falling balance has crossed, and sends quick purchases
 * one at a time. The gateway callbacks hold alive_ only weakly, so an answer after destruction
 * changes nothing. The balance check is local and waits for no answer.
 */
#include "app/room/point_manage.h"

#include "runtime/core/debug_output.h"

namespace app {

PointManage::PointManage(RemotingService& gateway, int memberCode, int performerCode, long long points)
    : gateway_(gateway), memberCode_(memberCode), performerCode_(performerCode), points_(points), initPoint_(points) {
  std::weak_ptr<bool> alive = alive_;
  gateway::getBuyPointList(gateway, memberCode, [this, alive](std::vector<gateway::BuyPointOffer> offers) {
    if (alive.lock()) buyPoints_ = std::move(offers);
  });
  gateway::isShowOneClickDialogue(gateway, memberCode, [this, alive](bool quick) {
    if (alive.lock()) isQuick_ = quick;
  });
}

PointManage::~PointManage() { *alive_ = false; }

long long PointManage::checkSuggestPurchase(long long newPoint, long long oldPoint) {
  if (newPoint >= oldPoint) return 0;
  // A member who came in below the first threshold hears of it once, at the first fall.
  if (initPoint_ > 0 && initPoint_ < SUGGEST_POINT_LIST.front()) {
    // Zero marks this hint as spent; later falls go through the crossing test below.
    initPoint_ = 0;
    return SUGGEST_POINT_LIST.front();
  }
  // For a threshold T, a fall from T to T - 1 returns T, but one from T - 1 to T - 2 does not.
  for (long long threshold : SUGGEST_POINT_LIST)
    if (newPoint < threshold && threshold <= oldPoint) return threshold;
  return 0;
}

bool PointManage::doOneClick(int point, std::function<void(bool bought)> callback) {
  if (oneClickPending_) return false;
  oneClickPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  gateway::doOneClickRequest(
      gateway_, memberCode_, performerCode_, point,
      [this, alive, callback = std::move(callback)](bool bought) {
        if (!alive.lock()) return;
        oneClickPending_ = false;
        if (callback) callback(bought);
      },
      [this, alive](const rt::amf0::Value& fault) {
        if (!alive.lock()) return;
        // A fault allows another try, but callback is not called.
        oneClickPending_ = false;
        rt::debugOut("doOneClickRequestErr=" + fault["description"].asString());
      });
  return true;
}

}  // namespace app
